#!/bin/sh
# ENiGMA½ runs this for the door (module abracadabra, io: socket) with
#   args: [ "{srvPort}", "{dropFilePath}" ]
# ENiGMA½ listens on the port for the door, which connects to it; the drop
# file is the node's DOOR32.SYS.
#
# Copy this file into the door's directory (which holds SETUP.DAT and
# door.cfg) and set the paths below.
door_dir=/srv/tackwall
tackwall=/usr/bin/tackwall

cd "$door_dir" || exit 1
TACKWALL_COM1="tcp:127.0.0.1:$1" exec "$tackwall" "$door_dir/door.cfg" --drop "$2"
