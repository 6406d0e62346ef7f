#!/bin/sh
# Rewrites tests/data/golden_*.png, the reviewed default pictures the golden picture tests compare
# with: Bode, Black and Nyquist of `qor-cli freq` and the step response of `qor-cli time`, with
# the panels' default formulas at the plot window's design size (525x310); the root loci of
# `qor-cli locus` for 1/(p(p+2)(p+5)) and for 0.5/((z-1)(z-0.5)) with the poles of K = 0.5 marked;
# the views of `qor-cli sampled` and `qor-cli compare`; and one picture of each plot aid.
# Run it only after a change to the drawing has been looked at and accepted, then commit the files.
#   bash tests/data/regenerate_golden.sh [path/to/qor-cli]   (default build/nogui/cli/qor-cli)
set -eu
data=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$data/../.." && pwd)
cli=${1:-$root/build/nogui/cli/qor-cli}
if [ ! -x "$cli" ]; then
    echo "qor-cli not found at $cli: build it (cmake --preset nogui && cmake --build build/nogui -j 6)" \
        "or give its path" >&2
    exit 2
fi
for type in bode black nyquist; do
    "$cli" freq --type "$type" --png "$data/golden_$type.png"
done
"$cli" time --type step --png "$data/golden_step.png"
"$cli" locus --png "$data/golden_locus.png" -- "1/(p*(p+2)*(p+5))" >/dev/null
"$cli" locus --gain 0.5 --png "$data/golden_locus_z.png" -- "0.5/((Z-1)*(Z-0.5))" >/dev/null
# The tool windows' views: the sampled loop of the course and the comparison window's first formula.
"$cli" sampled --plant "1/(p*(p+1))" --controller 1 --period 1 --duration 12 \
    --png "$data/golden_sampled.png" >/dev/null
"$cli" compare --period 0.5 --png "$data/golden_compare_bode.png" -- "1/(p*p+0.4*p+1)" >/dev/null
"$cli" compare --period 0.5 --plot step --png "$data/golden_compare_step.png" -- "1/(p*p+0.4*p+1)" >/dev/null
# One picture per plot aid; the same commands as AidGoldenPictureTest.
loop="10/(p*(p+2)*(p+5))"
"$cli" freq --margins --png "$data/golden_margins.png" -- "$loop"
"$cli" freq --type black --nichols --png "$data/golden_nichols.png" -- "$loop"
"$cli" freq --type nyquist --criterion --png "$data/golden_criterion.png" -- "2/(p-1)"
"$cli" freq --asymptotes --png "$data/golden_asymptotes.png" -- "10*(p+1)/(p*(p*p+0.4*p+4)*(p+20))"
"$cli" time --figures --duration 10 --png "$data/golden_step_figures.png" -- "4/(p*p+1.2*p+4)"
"$cli" pzmap --png "$data/golden_pzmap.png" -- "(p+3)/((p+1)*(p*p+2*p+5))" "(p-1)/((p+2)*(p+2))"
echo "Wrote $data/golden_bode.png, golden_black.png, golden_nyquist.png, golden_step.png," \
    "golden_locus.png, golden_locus_z.png, golden_sampled.png, golden_compare_bode.png, golden_compare_step.png" \
    "and the aids' golden_margins.png, golden_nichols.png, golden_criterion.png, golden_asymptotes.png," \
    "golden_step_figures.png and golden_pzmap.png; look at them (git diff shows which changed) before committing."
