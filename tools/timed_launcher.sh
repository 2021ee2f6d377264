#!/usr/bin/env bash
# Compiler and linker launcher that records each step's CPU seconds (user and
# system, the compiler's children included) for measuring the build:
#   TELLWICK_TIME_LOG=/tmp/times.log cmake -B build-timed \
#     -DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/tools/timed_launcher.sh \
#     -DCMAKE_CXX_LINKER_LAUNCHER=$PWD/tools/timed_launcher.sh
# Each line of the log: user seconds, system seconds, the step's output file.
# Sum them with tools/timed_summary.py. The log's path comes from the
# environment of the build (default: timed_steps.log in the working folder).
log=${TELLWICK_TIME_LOG:-$PWD/timed_steps.log}
out=?
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out=$arg; fi
  prev=$arg
done
exec /usr/bin/time -a -o "$log" -f "%U %S $out" "$@"
