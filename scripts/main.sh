#!/usr/bin/env bash
# The main job: builds the project, then runs the whole wing study on a
# fresh case directory with the stand-in toolchain: the CFD mesh, the
# aerodynamic simulation and optimization, the wingbox mesh, and the
# aero-structural simulation and optimization. Prints every review record
# (JSON lines on standard output) and ends with one line per skill giving
# its final status. Exits 1 when a skill did not pass.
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

# In an order the prerequisites allow: the aerodynamic skills and the
# wingbox mesh follow the CFD mesh, the aero-structural skills the wingbox.
skills=(generate-cfd-mesh run-aero-simulation run-aero-optimization
        generate-fea-mesh run-aero-struct-simulation run-aero-struct-optimization)
declare -A final_status
records="$(mktemp)"
trap 'rm -f "$records"' EXIT
for skill in "${skills[@]}"; do
  echo "main: $skill" >&2
  # A failing skill does not stop the study: the skills after it report
  # their own missing prerequisites.
  "$build/skyloft" run "$skill" --case-dir "$case_dir" --standin --poll 1 | tee "$records" || true
  # The status of the last review printed; "error" when the command printed none.
  final_status[$skill]="$(python3 -c '
import json, sys
lines = [l for l in open(sys.argv[1], encoding="utf-8") if l.strip()]
print(json.loads(lines[-1])["status"] if lines else "error")' "$records")"
done

echo "main: final status of each skill" >&2
study_passed=1
for skill in "${skills[@]}"; do
  printf '%-30s %s\n' "$skill" "${final_status[$skill]}"
  [[ "${final_status[$skill]}" == pass || "${final_status[$skill]}" == warning ]] || study_passed=0
done

cat >&2 <<NOTE
main: done. Figures: http://127.0.0.1:8001/cfd.html (also mesh.html, optimization.html,
main: fea_mesh.html, aero_struct.html, aero_struct_optimization.html)
main: list of the 3-D files (not rendered): http://127.0.0.1:8002/
main: stop the servers with: kill \$(cat $case_dir/.skyloft/server-*.pid)
NOTE
[[ $study_passed -eq 1 ]]
