#!/bin/sh
# One telnet caller of the door with no BBS in front of it: inetd, systemd
# (tackwall.socket and tackwall@.service) or socat start this script for
# each connection, with the caller's connection as its standard input and
# output.
#
# It writes the caller's DOOR32.SYS into a directory of its own and execs
# the door on the connection, which speaks telnet. Nothing in the drop file
# comes from the caller: with no BBS nobody logs on, so every caller is the
# one guest named here, with the minutes given here. The directory is
# removed when the door ends, however it ends.
#
# Copy this file into the door's directory (which holds SETUP.DAT and
# door.cfg) and set the paths below.
set -eu

door_dir=/srv/tackwall
tackwall=/usr/bin/tackwall
name=Guest
minutes=60
node=1

# Under inetd standard error is the caller's connection too: nothing but the
# door goes to the caller.
if [ /dev/stderr -ef /dev/stdin ]; then
  exec 2>/dev/null
fi

cd "$door_dir"
dir=$(mktemp -d "${TMPDIR:-/tmp}/tackwall-caller.XXXXXXXXXX")

# The door keeps descriptor 9, a lock on a file of the directory, until it
# ends; a helper waits for that lock and then removes the directory. The
# helper holds nothing of the connection, and ignores the signals that end
# the door (a service manager's stop sends them to both).
exec 9>"$dir/in-use"
flock -x 9
(
  trap '' HUP INT TERM
  exec flock -x "$dir/in-use" rm -rf -- "$dir"
) </dev/null >/dev/null 2>&1 9>&- &

# DOOR32.SYS: comm type 2 (telnet) and handle 0, the speed, the BBS, user
# record 0, real name and alias, security level, minutes left, emulation 1
# (ANSI) and the node.
printf '%s\r\n' 2 0 38400 "No BBS" 0 "$name" "$name" 10 "$minutes" 1 "$node" >"$dir/door32.sys"

TACKWALL_COM1=telnet:0 TACKWALL_CHARSET=auto exec "$tackwall" "$door_dir/door.cfg" --drop "$dir/door32.sys"
