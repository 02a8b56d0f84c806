#!/bin/sh
# A WWIV chain, Exec Mode "DOOR32 (Socket)", command line
#   /srv/tackwall/wwiv-socket.sh %H %R
# $1 is the caller's telnet socket (%H), $2 the node's DOOR.SYS (%R). WWIV
# starts chains in its own directory: this changes to the door's first.
#
# Copy this file into the door's directory (which holds SETUP.DAT and
# door.cfg) and set the paths below.
door_dir=/srv/tackwall
tackwall=/usr/bin/tackwall

cd "$door_dir" || exit 1
# Whichever port DOOR.SYS line 1 names, 0 or 1, the socket is the caller's
# line. WWIV sends the door's code page 437 as it is: the door converts for
# callers on UTF-8 terminals itself.
TACKWALL_COM0="telnet:$1" TACKWALL_COM1="telnet:$1" TACKWALL_CHARSET=auto \
  exec "$tackwall" "$door_dir/door.cfg" --drop "$2"
