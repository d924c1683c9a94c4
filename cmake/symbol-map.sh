#!/bin/sh
# Post-build step: writes "<binary>.map": the line "ImageBase <hex>", then "<address> <function>"
# for each code symbol, sorted by address, so run-time call stacks can name our own functions.
nm=$1 objdump=$2 binary=$3
base=$("$objdump" -p "$binary" 2>/dev/null | awk '$1 == "ImageBase" { print $2; exit }')
{
    echo "ImageBase $base"
    "$nm" --defined-only -n -C "$binary" 2>/dev/null | awk '$2 == "T" || $2 == "t" { addr = $1; $1 = ""; $2 = ""; sub(/^  /, ""); print addr " " $0 }'
} > "$binary.map.tmp" && mv "$binary.map.tmp" "$binary.map"
