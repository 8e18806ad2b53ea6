"""Stand-in wing CFD mesher: synthetic polyMesh, wing.stl and mesh statistics.

Builds the wing surface from the sections (NACA 4-digit profiles computed,
profiles/<name>.dat read, anything else a symmetric fallback), writes it as
wing.stl, and writes a small OpenFOAM-looking constant/polyMesh whose
statistics (cell count, quality) follow the requested sizes.  No volume mesh
is really generated.
"""

import math
import os
import sys

import standin_common as sc


def estimate_d0(y_plus, reynolds, mach, chord):
    cf = 0.026 / max(reynolds, 1e4) ** (1.0 / 7.0)
    u_tau_ratio = math.sqrt(cf / 2.0)
    return y_plus * chord / (max(reynolds, 1e4) * u_tau_ratio) * (1.0 + 0.2 * mach * mach)


def surface_resolution(surf_cells, half_span, mean_chord):
    ratio = sc.clamp(half_span / (2.0 * max(mean_chord, 1e-6)), 0.5, 4.0)
    n_span = max(4, int(round(math.sqrt(max(surf_cells, 8) / 2.0 * ratio))))
    n_chord = max(4, int(round(max(surf_cells, 8) / (2.0 * n_span))))
    return n_chord, n_span


def mesh_quality(opts, geom_info, n_chord, n_span, n_layers, d0):
    sweeps = [abs(v) for v in geom_info["sweeps"]] or [0.0]
    dihedrals = [abs(v) for v in geom_info["dihedrals"]] or [0.0]
    twists = [abs(v) for v in geom_info["twists"]] or [0.0]
    smoothing = sc.clamp((opts.number("hyperbolic_sweeps", 0) or 0) / 50.0, 0.0, 1.0)
    rings = opts.number("neighbor_rings", 0) or 0
    blunt = opts.number("blunt_te", 0.0) or 0.0
    cells = 2 * n_chord * n_span
    max_nonortho = (40.0 + 0.3 * max(sweeps) + 0.2 * max(dihedrals) + 0.5 * max(twists)
                    + 200.0 / math.sqrt(cells) + (2.0 if blunt > 0 else 0.0)
                    - 2.0 * smoothing - 0.5 * sc.clamp(rings, 0, 4))
    avg_nonortho = 0.18 * max_nonortho + 0.5 + 0.02 * n_layers / 50.0
    severe = int(cells * (max_nonortho - 70.0) / 30.0 * 0.01) + 1 if max_nonortho > 70 else 0
    skew = 1.2 + 0.008 * max(sweeps) + 0.005 * max(twists) + 6.0 / math.sqrt(cells) \
        + 0.1 * sc.clamp((opts.number("farfield_scale", 20.0) or 20.0) / 100.0, 0, 1)
    edge = max(geom_info["half_span"] / n_span, geom_info["mean_chord"] / n_chord)
    aspect = sc.clamp(edge / max(d0, 1e-9), 1.5, 1e6)
    return {"max_nonorthogonality": round(max_nonortho, 4),
            "avg_nonorthogonality": round(avg_nonortho, 4),
            "severe_nonorthogonal_faces": severe, "max_skewness": round(skew, 5),
            "max_aspect_ratio": round(aspect, 3)}


def write_poly_mesh(case_dir, surf, n_cells, n_points, n_faces, n_internal, patches):
    folder = os.path.join(case_dir, "constant", "polyMesh")
    os.makedirs(folder, exist_ok=True)
    note = "nPoints:%d  nCells:%d  nFaces:%d  nInternalFaces:%d" % (n_points, n_cells, n_faces,
                                                                     n_internal)
    # Only the surface layer is stored; the counts in the notes describe the full mesh.
    pts = "\n".join("(%.7g %.7g %.7g)" % p for p in surf.points)
    sc.write_text(os.path.join(folder, "points"),
                  sc.foam_header("vectorField", "constant/polyMesh", "points", note)
                  + "%d\n(\n%s\n)\n" % (len(surf.points), pts))
    faces = "\n".join("3(%d %d %d)" % t for t in surf.tris)
    sc.write_text(os.path.join(folder, "faces"),
                  sc.foam_header("faceList", "constant/polyMesh", "faces", note)
                  + "%d\n(\n%s\n)\n" % (len(surf.tris), faces))
    owner = "\n".join(str(k % max(n_cells, 1)) for k in range(len(surf.tris)))
    sc.write_text(os.path.join(folder, "owner"),
                  sc.foam_header("labelList", "constant/polyMesh", "owner", note)
                  + "%d\n(\n%s\n)\n" % (len(surf.tris), owner))
    sc.write_text(os.path.join(folder, "neighbour"),
                  sc.foam_header("labelList", "constant/polyMesh", "neighbour", note)
                  + "0\n(\n)\n")
    body = "%d\n(\n" % len(patches)
    start = n_internal
    for name, kind, count in patches:
        body += ("    %s\n    {\n        type            %s;\n        inGroups        List<word> 1(%s);\n"
                 "        nFaces          %d;\n        startFace       %d;\n    }\n"
                 % (name, kind, kind, count, start))
        start += count
    body += ")\n"
    sc.write_text(os.path.join(folder, "boundary"),
                  sc.foam_header("polyBoundaryMesh", "constant/polyMesh", "boundary") + body)


def main(argv):
    opts = sc.Options(argv)
    profiles = opts.texts("airfoil_profiles")
    chords = opts.numbers("chords")
    spans = opts.numbers("spans")
    sweeps = opts.numbers("sweeps")
    dihedrals = opts.numbers("dihedrals")
    twists = opts.numbers("twists")
    surf_cells = opts.integer("surf_mesh_cells")
    n_layers = opts.integer("n_layers")
    y_plus = opts.number("y_plus")
    mach = opts.number("mach_number")
    reynolds = opts.number("reynolds_number")
    if surf_cells < 1 or n_layers < 1:
        sc.fail("-surf_mesh_cells and -n_layers must be at least 1 (got %d and %d)"
                % (surf_cells, n_layers))
    le_cluster = opts.number("le_cluster", 1.0) or 1.0
    te_cluster = opts.number("te_cluster", 1.0) or 1.0
    tip_cluster = opts.number("tip_cluster", 0.0) or 0.0
    farfield = opts.number("farfield_scale", 20.0) or 20.0

    print("Stand-in wing mesher (synthetic mesh, no real volume meshing)")
    print("Sections: %d  profiles: %s" % (len(chords), " ".join(profiles)))
    pf = sc.planform(chords, spans, sweeps)
    print("Half span %.4g m, half area %.4g m^2, aspect ratio %.4g"
          % (pf["half_span"], pf["half_area"], pf["aspect_ratio"]))
    n_chord, n_span = surface_resolution(surf_cells, pf["half_span"], pf["mean_chord"])
    vis_chord = int(sc.clamp(n_chord, 12, 48))
    vis_span = int(sc.clamp(n_span, 8, 64))
    notes = []
    geom = sc.geometry_from_inputs(profiles, chords, spans, sweeps, dihedrals, twists,
                                   vis_chord, le_cluster, te_cluster, ".", notes)
    for note in notes:
        print("Warning: " + note)
    d0 = opts.number("d0", None)
    if d0 is None or d0 <= 0:
        d0 = estimate_d0(y_plus, reynolds, mach, chords[0])
        print("First layer height estimated from y+ %.4g: d0 = %.4e m" % (y_plus, d0))
    else:
        print("First layer height d0 = %.4e m (target y+ %.4g at Mach %.4g, Re %.4g)"
              % (d0, y_plus, mach, reynolds))

    print("Surface mesh: %d chordwise x %d spanwise cells per side" % (n_chord, n_span))
    surface_cells = 2 * n_chord * n_span
    for k in range(1, 5):
        print("  surface smoothing pass %d/4" % k)
    surf = sc.build_wing(geom, vis_span, root_cap=True, tip_cap=True, tip_cluster=tip_cluster)
    sc.write_stl("wing.stl", surf.points, surf.tris)
    sc.write_stl(os.path.join("constant", "triSurface", "wing.stl"), surf.points, surf.tris)
    print("Wrote wing.stl (%d triangles)" % len(surf.tris))

    growth = (farfield * pf["mean_chord"] / d0) ** (1.0 / max(n_layers - 1, 1))
    print("Hyperbolic marching: %d layers, growth ratio %.4f, farfield at %.4g chords"
          % (n_layers, growth, farfield))
    for k in range(1, n_layers + 1):
        if k == 1 or k == n_layers or k % max(1, n_layers // 5) == 0:
            print("  layer %d/%d  height %.4e m" % (k, n_layers, d0 * growth ** (k - 1)))

    n_cells = surface_cells * n_layers
    n_points = (surface_cells + 2 * n_span + n_chord) * (n_layers + 1)
    n_faces = 3 * n_cells + surface_cells + 2 * n_chord * n_layers
    wing_faces = surface_cells
    sym_faces = 2 * n_chord * n_layers
    far_faces = surface_cells
    n_internal = n_faces - wing_faces - sym_faces - far_faces
    quality = mesh_quality(opts, {"sweeps": sweeps, "dihedrals": dihedrals, "twists": twists,
                                  "half_span": pf["half_span"], "mean_chord": pf["mean_chord"]},
                           n_chord, n_span, n_layers, d0)
    patches = [("wing", "wall", wing_faces), ("sym", "symmetryPlane", sym_faces),
               ("farfield", "patch", far_faces)]
    write_poly_mesh(".", sc.build_wing(geom, vis_span, root_cap=False, tip_cap=True,
                                       tip_cluster=tip_cluster),
                    n_cells, n_points, n_faces, n_internal, patches)
    state = {"format": "standin-mesh-1", "geometry": geom, "vis_chord": vis_chord,
             "vis_span": vis_span, "tip_cluster": tip_cluster, "n_chord": n_chord,
             "n_span": n_span, "surf_mesh_cells": surf_cells, "n_layers": n_layers,
             "n_cells": n_cells, "n_points": n_points, "n_faces": n_faces,
             "n_internal_faces": n_internal, "patches": [list(p) for p in patches],
             "d0": d0, "farfield_scale": farfield, "planform": pf,
             "inputs": {"chords": chords, "spans": spans, "sweeps": sweeps,
                        "dihedrals": dihedrals, "twists": twists, "profiles": profiles,
                        "mach_number": mach, "reynolds_number": reynolds, "y_plus": y_plus},
             "quality": quality,
             "bounding_box": [[-farfield * pf["mean_chord"], 0.0, -farfield * pf["mean_chord"]],
                              [(farfield + 1) * pf["mean_chord"],
                               pf["half_span"] + farfield * pf["mean_chord"],
                               farfield * pf["mean_chord"]]]}
    sc.write_json(sc.MESH_STATE, state)
    print("Wrote constant/polyMesh: %d cells, %d points, %d faces" % (n_cells, n_points, n_faces))
    print("Mesh generation finished")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
