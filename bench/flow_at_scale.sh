#!/bin/sh
# Times the whole flow on the generated inputs at scale (bench/README.md,
# "The flow at scale"), one whole command a case, each capped in time and
# in address space:
#
#     bench/flow_at_scale.sh BUILD_DIR INPUT_DIR [SECONDS [MEGABYTES [CASE...]]]
#
# BUILD_DIR holds the Release build (its ryvoflow-fsmsadf and
# bench/ryvo_flow_inputs); the inputs are written into INPUT_DIR (created
# when missing) and the program runs there, its result document kept as
# CASE.xml (to compare with another build's), its step timings as CASE.out
# and its messages as CASE.err. CASE is the stem of a settings
# file (chordring-50-Varnel, ring-1000-Virtual, ...); default: all of them.
# SECONDS (default 300) bounds each run, MEGABYTES (default 4096) its
# address space. One line a case: the case, the program's exit code (or
# "did not finish in N s"), user + system CPU seconds, peak resident MB and
# elapsed seconds, from /usr/bin/time.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR INPUT_DIR [SECONDS [MEGABYTES [CASE...]]]" >&2
    exit 1
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
inputs=$(cd "$2" && pwd)
seconds=${3:-300}
megabytes=${4:-4096}
[ $# -ge 2 ] && shift 2
[ $# -ge 1 ] && shift
[ $# -ge 1 ] && shift
"$build/bench/ryvo_flow_inputs" "$inputs"
cd "$inputs"
if [ $# -eq 0 ]; then
    set -- $(ls *.opt | sed 's/\.opt$//')
fi
for case in "$@"; do
    status=0
    (ulimit -v $((megabytes * 1024)) &&
        exec /usr/bin/time -o "$case.time" -f "%U %S %M %e" timeout "$seconds" \
            "$build/ryvoflow-fsmsadf" --settings "$case.opt" --output "$case.xml" >"$case.out" 2>"$case.err") ||
        status=$?
    set -- $(tail -n 1 "$case.time")
    if [ "$status" -eq 124 ]; then
        outcome="did not finish in $seconds s"
    else
        outcome="exit $status"
    fi
    printf '%s\t%s\tcpu %.2f s\tpeak %d MB\telapsed %.2f s\n' "$case" "$outcome" \
        "$(echo "$1 + $2" | bc)" $(($3 / 1024)) "$4"
done
