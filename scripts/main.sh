#!/usr/bin/env bash
# The main job: builds the project, then meshes a wing and runs its
# aerodynamic simulation on a fresh case directory with the stand-in
# toolchain, printing every review record.
#
#   scripts/main.sh [CASE_DIR]     (default: build/demo-case, made afresh)
#
# The stand-in asset scripts and tools produce synthetic results, not physics.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
case_dir="${1:-$build/demo-case}"

"$root/scripts/setup.sh" build >&2

# Servers of an earlier demo on this case directory would hold the ports.
for pid_file in "$case_dir"/.skyloft/server-*.pid; do
  [[ -f "$pid_file" ]] && kill "$(cat "$pid_file")" 2>/dev/null || true
done
rm -rf "$case_dir"

cat >&2 <<NOTE
main: case directory $case_dir
main: using the STAND-IN toolchain (host/standin): its meshes, flow fields,
main: metrics and figures are synthetic. A real run needs the wing_assets
main: scripts (--assets DIR), python, mpirun and the OpenFOAM utilities
main: (checkMesh, createPatch, renumberMesh, foamToVTK, reconstructPar) on PATH.
NOTE

for skill in generate-cfd-mesh run-aero-simulation; do
  echo "main: $skill" >&2
  "$build/skyloft" run "$skill" --case-dir "$case_dir" --standin --poll 1
done

cat >&2 <<NOTE
main: done. Figures: http://127.0.0.1:8001/cfd.html  3-D view: http://127.0.0.1:8002/
main: stop the servers with: kill \$(cat $case_dir/.skyloft/server-*.pid)
NOTE
