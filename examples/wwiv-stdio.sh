#!/bin/sh
# A WWIV chain, Exec Mode "STDIO", command line
#   /srv/tackwall/wwiv-stdio.sh %R
# The caller is on standard input and output; $1 is the node's DOOR.SYS
# (%R). WWIV starts chains in its own directory: this changes to the door's
# first.
#
# Copy this file into the door's directory (which holds SETUP.DAT and
# door.cfg) and set the paths below.
door_dir=/srv/tackwall
tackwall=/usr/bin/tackwall

cd "$door_dir" || exit 1
# WWIV sends the door's code page 437 as it is: the door converts for
# callers on UTF-8 terminals itself.
TACKWALL_CHARSET=auto exec "$tackwall" "$door_dir/door.cfg" /FD --drop "$1"
