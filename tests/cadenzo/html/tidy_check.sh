#!/bin/sh
# The pages pass Debian's tidy with no error (warnings allowed); 77 (skip)
# when tidy is not installed.  Usage: tidy_check.sh folder...
command -v tidy >/dev/null || exit 77
status=0
for folder; do
  for page in "$folder"/*.html; do
    tidy -e -q "$page"
    [ $? -lt 2 ] || { echo "$page: tidy found errors"; status=1; }
  done
done
exit $status
