#!/usr/bin/env bash
# The layers of src/: each folder is one layer, and a file includes only headers of its own
# layer and of the layers below it. Only platform/ includes operating-system headers: outside it
# an angle-bracket include must be a C++ standard header (no ".h", no directory).
#
#   bash tests/layers.sh [src-directory]
#
# Prints every include that breaks the rule and exits 1; a folder that has no rank here is an
# error too (a new folder must be given its place).
set -u
src=${1:-$(dirname "$0")/../src}

# Bottom to top. A lower layer that must set off something above it calls a hook the upper layer
# registered, or returns a code.
layers=(core platform text console config files keys edit search windows tools app)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

includeLine='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
failures=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}

for dir in "$src"/*/; do
    folder=$(basename "$dir")
    [ -n "${rank[$folder]+x}" ] || fail "src/$folder/: a folder without a layer (give it a rank in tests/layers.sh)"
done
for file in "$src"/*; do
    [ -f "$file" ] && fail "src/$(basename "$file"): a file outside every layer's folder"
done

while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    folder=${rel%%/*}
    [ -n "${rank[$folder]+x}" ] || continue
    mine=${rank[$folder]}
    lineNo=0
    while IFS= read -r line; do
        lineNo=$((lineNo + 1))
        [[ $line =~ $includeLine ]] || continue
        kind=${BASH_REMATCH[1]}
        header=${BASH_REMATCH[2]}
        where="src/$rel:$lineNo"
        if [ "$kind" = '"' ]; then
            target=${header%%/*}
            if [ "$target" = "$header" ] || [ -z "${rank[$target]+x}" ]; then
                fail "$where: \"$header\" is not in a layer's folder"
            elif [ "${rank[$target]}" -gt "$mine" ]; then
                fail "$where: $folder/ (layer $mine) includes $header of $target/ (layer ${rank[$target]}), a higher layer"
            fi
        elif [ "$folder" != platform ] && { [[ $header == */* ]] || [[ $header == *.h ]]; }; then
            fail "$where: <$header> is an operating-system header: only platform/ includes those"
        fi
    done <"$file"
done < <(find "$src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$failures" -gt 0 ]; then
    echo "$failures include(s) break the layers"
    exit 1
fi
echo "layers: every include goes to its own layer or below"
