#!/usr/bin/env bash
# Runs a host and holds its process to ending by itself: a runtime that waits
# at exit for a thread of the module or the fax client library never does.
#   ends_by_itself.sh SECONDS COMMAND...
set -uo pipefail
limit=$1; shift
timeout "$limit" "$@"
rc=$?
[ $rc -eq 124 ] && echo "ends_by_itself: the process was still running after ${limit} s"
exit $rc
