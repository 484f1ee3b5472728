#!/bin/sh
# Runs a build of the program on every design the repository holds and
# keeps what each run gives, so that the directories of two builds can be
# compared byte for byte (diff -r):
#
#     bench/compare_results.sh BINARY OUTDIR [FLOW_INPUTS]
#
# - every settings file under examples/ and tests/data/ (run from the
#   directory its file names are relative to: the project root for
#   examples/ryvo.opt, the file's own directory otherwise);
# - every application document under examples/ and tests/data/ (a file with
#   an applicationGraph element) with every architecture document (one with
#   an architectureGraph element), on both platform types, each pair copied
#   into a fresh directory of its own under fixed names, so that messages
#   read the same from any checkout;
# - with FLOW_INPUTS (the program bench/ryvo_flow_inputs of a build), the
#   generated inputs of moderate size (chordring-10, chordring-50 on both
#   platform types, ring-200).
#
# Per run OUTDIR gets NAME.xml, the result document (written with
# --output), and NAME.log, the exit code and the messages without the lines
# that carry times ("Execution time: ", "Step took: "). Each run is bounded
# to 300 s.
set -eu
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 BINARY OUTDIR [FLOW_INPUTS]" >&2
    exit 1
fi
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME DIR SETTINGS: the program in DIR on SETTINGS.
run() {
    status=0
    (cd "$2" && exec timeout 300 "$binary" --settings "$3" --output "$out/$1.xml" \
        >"$work/stdout" 2>"$work/stderr") || status=$?
    {
        echo "exit $status"
        grep -h -v -e 'Execution time: ' -e 'Step took: ' "$work/stderr" "$work/stdout" || true
    } >"$out/$1.log"
    [ -f "$out/$1.xml" ] || : >"$out/$1.xml"
}

cd "$root"
run examples_ryvo.opt "$root" examples/ryvo.opt
for opt in $(find tests/data -name '*.opt' | sort); do
    run "$(echo "$opt" | tr / _)" "$(dirname "$opt")" "$(basename "$opt")"
done

apps=$(grep -l '<applicationGraph' $(find examples tests/data -name '*.xml' | sort))
archs=$(grep -l '<architectureGraph' $(find examples tests/data -name '*.xml' | sort))
for app in $apps; do
    for arch in $archs; do
        for platform in Virtual Varnel; do
            name=$(echo "$app" | tr / _ | sed 's/\.xml$//')__$(echo "$arch" | tr / _ | sed 's/\.xml$//')__$platform
            dir="$work/$name"
            mkdir "$dir"
            cp "$app" "$dir/app.xml"
            cp "$arch" "$dir/arch.xml"
            cat >"$dir/s.opt" <<OPT
<?xml version="1.0"?>
<ryvo type="fsmsadf"><settings type="flow"><platformType type="$platform"/><maxNrBindingsTileBindingAlgo n="2"/><architectureGraph file="arch.xml"/><applicationGraph file="app.xml"/></settings></ryvo>
OPT
            run "$name" "$dir" s.opt
            rm -rf "$dir"
        done
    done
done

if [ $# -eq 3 ]; then
    mkdir "$work/generated"
    "$3" "$work/generated"
    for case in chordring-10-Virtual chordring-10-Varnel chordring-50-Virtual chordring-50-Varnel ring-200-Virtual; do
        run "generated_$case" "$work/generated" "$case.opt"
    done
fi
