"""End-to-end tests of the stand-in wing toolchain (host/standin).

The skills' command lines run in temporary case folders with the stand-in
bin/ first on PATH; the tests check what the reviews read: files, JSON keys
and types, figures (valid PNG) and the log formats.
"""

import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.normpath(os.path.join(HERE, "..", "..", "host", "standin"))
ASSETS = os.path.join(STANDIN, "wing_assets")
BIN = os.path.join(STANDIN, "bin")
sys.path.insert(0, ASSETS)

import standin_common  # noqa: E402
import script_workflow_helpers  # noqa: E402

GEOMETRY = "-chords 1.0 1.0 -spans 3.0 -sweeps 0.0 -dihedrals 0.0 -twists 0.0"
MESH_LINE = ("python script_generate_mesh.py -airfoil_profiles naca0012 naca0012 " + GEOMETRY
             + " -surf_mesh_cells={cells} -blunt_te=0.0 -trailing_edge_shape=sharp"
             " -tip_cluster=0.2 -le_cluster=1.0 -te_cluster=1.0 -farfield_scale=20.0"
             " -n_layers={layers} -d0=0.0 -y_plus=50.0 -mach_number=0.2"
             " -reynolds_number=5000000.0 -hyperbolic_sweeps=50 -neighbor_rings=2"
             " -sym_axis=None -sym_decay=0.5 > log_mesh.txt 2>&1")
MESH_CHAIN = [
    MESH_LINE.format(cells=4000, layers=50),
    "createPatch -overwrite >> log_mesh.txt 2>&1",
    "renumberMesh -overwrite >> log_mesh.txt 2>&1",
    "rm -rf VTK >> log_mesh.txt 2>&1",
    "foamToVTK -latestTime -patches '(wing sym)' -one-boundary >> log_mesh.txt 2>&1",
    "mv VTK/*/boundary.vtp VTK/ >> log_mesh.txt 2>&1 || true",
    "touch run_finished.pid",
]
MESH_ANALYZE = [
    "checkMesh >> log_mesh.txt 2>&1 || exit 200",
    "python script_plot_results.py -mode wing_plot_mesh -case_dir . -mesh_file VTK/boundary.vtp"
    " -geometry_file wing.stl -camera_scale 0.9 > log_mesh_plot.txt 2>&1",
    "python script_workflow_helpers.py write-mesh-analysis --log-file log_mesh.txt"
    " --metrics-file mesh_analysis_metrics.json --analysis-file mesh_analysis.json",
]
PREPARE = ("python script_workflow_helpers.py prepare-wing-case --airfoil-profiles naca0012 naca0012"
           " --n-cst-coeffs 8 --solver-name DASimpleFoam --turbulence-model SpalartAllmaras"
           " --case-dir .")
SOLVER_TAIL = [
    "reconstructPar -withZero >> log_simulation.txt 2>&1",
    "rm -rf processor* >> log_simulation.txt 2>&1",
    "rm -rf VTK >> log_simulation.txt 2>&1",
    "foamToVTK -latestTime -patches '(wing sym)' -fields '(U p T rho nut)' -one-boundary"
    " >> log_simulation.txt 2>&1",
    "mv VTK/*/boundary.vtp VTK/ >> log_simulation.txt 2>&1 || true",
]
PROFILE_OPTIONS = ("-reference_pressure 101325.0 -pressure_coefficient_scale 2837.0 -var_lower -1.5"
                   " -var_upper 1.0 -wing_span=3.0 -spanwise_chords 1.0 1.0 1.0"
                   " -spanwise_x 0.0 0.0 0.0 -spanwise_fractions 0.25 0.5 0.75")
FIELD_PLOTS = [
    "-flow_field Cp -var_lower -1.5 -var_upper 1.0 -var_ref 101325.0 -var_scaling 0.000352485",
    "-flow_field U -var_lower -0.2 -var_upper 0.2 -var_ref 69.44 -var_scaling 0.0144009"
    " -field_label \"(|U|-U0)/U0\"",
]
PROFILE_FIGURES = ["wing_pressure_profile_eta025.png", "wing_pressure_profile_eta050.png",
                   "wing_pressure_profile_eta075.png"]


def standin_env():
    env = dict(os.environ)
    env["PATH"] = BIN + os.pathsep + env.get("PATH", "")
    env.pop("STANDIN_MPI_NP", None)
    return env


def run(line, cwd, check=True):
    proc = subprocess.run(line, shell=True, cwd=cwd, env=standin_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, universal_newlines=True)
    if check and proc.returncode != 0:
        raise AssertionError("command failed (%d): %s\nstdout:\n%s\nstderr:\n%s"
                             % (proc.returncode, line, proc.stdout[-3000:], proc.stderr[-3000:]))
    return proc


_ROOTS = []


def temp_root():
    root = tempfile.mkdtemp(prefix="standin_")
    _ROOTS.append(root)
    return root


def new_case(name="case"):
    root = temp_root()
    case = os.path.join(root, name)
    os.makedirs(case)
    for entry in os.listdir(ASSETS):
        if entry.endswith(".py"):
            shutil.copy(os.path.join(ASSETS, entry), case)
    return root, case


def read_json(path):
    with open(path, encoding="utf-8") as handle:
        return json.load(handle)


def cst_words(case):
    return " ".join(repr(v) for v in read_json(os.path.join(case, "cst_coeffs.prepare.json"))
                    ["cst_coeffs"])


def png_problem(path):
    """None when path is a well-formed RGB(A)/grey PNG, else what is wrong with it."""
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "bad signature"
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        if pos + 8 > len(data):
            return "truncated chunk header"
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(tag + body) & 0xFFFFFFFF != crc:
            return "bad CRC in %s" % tag
        chunks.append(tag)
        if tag == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        if tag == b"IDAT":
            idat += body
        pos += 12 + length
    if not chunks or chunks[0] != b"IHDR" or chunks[-1] != b"IEND" or b"IDAT" not in chunks:
        return "chunk order %s" % chunks
    channels = {0: 1, 2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None:
        return "unexpected depth/colour %d/%d" % (depth, colour)
    raw = zlib.decompress(idat)
    if len(raw) != height * (1 + width * channels):
        return "pixel data size %d != %d" % (len(raw), height * (1 + width * channels))
    if len(set(raw)) < 3:
        return "blank image"
    return None


class Checks(unittest.TestCase):
    def assertFigures(self, case, names):
        for name in names:
            path = os.path.join(case, "plots", name)
            self.assertTrue(os.path.isfile(path), "missing figure %s" % name)
            self.assertIsNone(png_problem(path), name)


class MeshedCase(object):
    """One meshed case per test run; copies of it serve the later skills."""

    root = case = None

    @classmethod
    def get(cls):
        if cls.case is None:
            cls.root, cls.case = new_case("wing_case")
            for line in MESH_CHAIN + MESH_ANALYZE:
                run(line, cls.case)
        return cls.case

    @classmethod
    def copy(cls, name="case"):
        source = cls.get()
        root = temp_root()
        target = os.path.join(root, name)
        shutil.copytree(source, target)
        for entry in os.listdir(ASSETS):
            if entry.endswith(".py"):
                shutil.copy(os.path.join(ASSETS, entry), target)
        return root, target


def tearDownModule():
    for root in _ROOTS:
        shutil.rmtree(root, ignore_errors=True)


class PngWriterTest(unittest.TestCase):
    def test_canvas_writes_a_valid_png_that_round_trips_pixels(self):
        path = os.path.join(temp_root(), "p.png")
        canvas = standin_common.Canvas(7, 5, (10, 20, 30))
        canvas.dot(3, 2, (255, 0, 0))
        canvas.text(0, 0, "A", (0, 255, 0), 1)
        canvas.save(path)
        self.assertIsNone(png_problem(path))
        with open(path, "rb") as handle:
            data = handle.read()
        raw = zlib.decompress(data[data.index(b"IDAT") + 4:data.index(b"IEND") - 8])
        row = raw[2 * 22:3 * 22]
        self.assertEqual(row[0], 0)
        self.assertEqual(row[1 + 9:1 + 12], bytes((255, 0, 0)))
        self.assertEqual(row[1 + 18:1 + 21], bytes((10, 20, 30)))

    def test_validator_rejects_corrupt_files(self):
        path = os.path.join(temp_root(), "p.png")
        canvas = standin_common.Canvas(4, 4)
        canvas.dot(1, 1, (0, 0, 0))
        canvas.dot(2, 1, (9, 9, 9))
        canvas.save(path)
        with open(path, "rb") as handle:
            good = handle.read()
        cases = {"signature": b"\x00" + good[1:],
                 "crc": good[:-5] + bytes([good[-5] ^ 1]) + good[-4:],
                 "no IEND": good[:-12]}
        for label, data in cases.items():
            with open(path, "wb") as handle:
                handle.write(data)
            self.assertIsNotNone(png_problem(path), label)


class OptionParsingTest(unittest.TestCase):
    def test_option_styles(self):
        opts = standin_common.Options(
            ["sub", "-a=1.5", "-list", "1.0", "-2.5", "-.5", "-flag", "--case-dir", ".",
             "-label", "(|U|-U0)/U0", "-time_step=-1", "-unknown", "x"])
        self.assertEqual(opts.positionals, ["sub"])
        self.assertEqual(opts.number("a"), 1.5)
        self.assertEqual(opts.numbers("list"), [1.0, -2.5, -0.5])
        self.assertTrue(opts.has("flag"))
        self.assertEqual(opts.text("case_dir"), ".")
        self.assertEqual(opts.text("label"), "(|U|-U0)/U0")
        self.assertEqual(opts.integer("time_step"), -1)
        self.assertEqual(opts.number("missing", 3.0), 3.0)
        self.assertIsNone(opts.number("sym_axis", None))

    def test_missing_required_option_fails_with_message(self):
        _, case = new_case()
        cases = [
            ("python script_generate_mesh.py -airfoil_profiles naca0012 naca0012 -spans 3.0",
             "-chords"),
            ("python script_workflow_helpers.py write-cfd-analysis --log-file x.txt",
             "--output-file"),
            ("python script_plot_results.py -case_dir .", "-mode"),
            ("python script_generate_fea_mesh.py -n_ribs=10", "-n_spars"),
        ]
        for line, word in cases:
            proc = run(line, case, check=False)
            self.assertEqual(proc.returncode, 2, line)
            self.assertIn("missing required option", proc.stderr, line)
            self.assertIn(word, proc.stderr, line)

    def test_unknown_subcommand_and_mode_fail(self):
        _, case = new_case()
        for line in ("python script_workflow_helpers.py no-such-step",
                     "python script_plot_results.py -mode no_such_mode -case_dir .",
                     "python script_run_dafoam.py -task=run_nothing"):
            proc = run(line, case, check=False)
            self.assertNotEqual(proc.returncode, 0, line)
            self.assertTrue(proc.stderr.strip(), line)


class UtilityTest(unittest.TestCase):
    def test_openfoam_utilities_fail_without_a_mesh(self):
        _, case = new_case()
        for line in ("createPatch -overwrite", "renumberMesh -overwrite", "checkMesh",
                     "foamToVTK -latestTime -patches '(wing sym)' -one-boundary",
                     "reconstructPar -withZero", "f5tovtk scenario1_*.f5"):
            proc = run(line, case, check=False)
            self.assertEqual(proc.returncode, 1, line)
            self.assertTrue(proc.stderr.strip(), line)

    def test_mpirun_runs_the_command_once_with_the_rank_count(self):
        _, case = new_case()
        line = ("mpirun --allow-run-as-root -np 3 python -c "
                "\"import os; print('np=' + os.environ['STANDIN_MPI_NP'])\"")
        proc = run(line, case)
        self.assertEqual(proc.stdout.strip().splitlines(), ["np=3"])
        self.assertNotEqual(run("mpirun -np 2", case, check=False).returncode, 0)

    def test_python_shim_runs_python3(self):
        proc = run("python -c \"import sys; print(sys.version_info[0])\"", tempfile.gettempdir())
        self.assertEqual(proc.stdout.strip(), "3")


class MeshChainTest(Checks):
    @classmethod
    def setUpClass(cls):
        cls.case = MeshedCase.get()

    def test_run_outputs(self):
        for name in ("points", "faces", "owner", "neighbour", "boundary"):
            self.assertTrue(os.path.isfile(os.path.join(self.case, "constant", "polyMesh", name)))
        with open(os.path.join(self.case, "constant", "polyMesh", "boundary")) as handle:
            boundary = handle.read()
        for patch in ("wing", "sym", "farfield"):
            self.assertIn(patch, boundary)
        self.assertTrue(os.path.isfile(os.path.join(self.case, "VTK", "boundary.vtp")))
        self.assertTrue(os.path.isfile(os.path.join(self.case, "run_finished.pid")))

    def test_wing_stl_follows_the_sections(self):
        points, tris = standin_common.read_stl(os.path.join(self.case, "wing.stl"))
        self.assertGreater(len(tris), 1000)
        xs, ys, zs = zip(*points)
        self.assertAlmostEqual(min(ys), 0.0)
        self.assertAlmostEqual(max(ys), 3.0)
        self.assertAlmostEqual(min(xs), 0.0, places=6)
        self.assertAlmostEqual(max(xs), 1.0, places=6)
        self.assertAlmostEqual(max(zs), 0.06, delta=0.002)   # NACA 0012: 12% thick, symmetric
        self.assertAlmostEqual(min(zs), -max(zs), places=6)

    def test_boundary_vtp_is_valid_polydata(self):
        root = ET.parse(os.path.join(self.case, "VTK", "boundary.vtp")).getroot()
        self.assertEqual(root.get("type"), "PolyData")
        piece = root.find("./PolyData/Piece")
        n_points, n_polys = int(piece.get("NumberOfPoints")), int(piece.get("NumberOfPolys"))
        coords = piece.find("./Points/DataArray").text.split()
        self.assertEqual(len(coords), 3 * n_points)
        offsets = piece.find("./Polys/DataArray[@Name='offsets']").text.split()
        self.assertEqual(len(offsets), n_polys)
        conn = [int(v) for v in piece.find("./Polys/DataArray[@Name='connectivity']").text.split()]
        self.assertEqual(len(conn), int(offsets[-1]))
        self.assertLess(max(conn), n_points)

    def test_mesh_metrics_and_summary(self):
        metrics = read_json(os.path.join(self.case, "mesh_analysis_metrics.json"))
        self.assertIsInstance(metrics["n_cells"], int)
        self.assertAlmostEqual(metrics["n_cells"], 4000 * 50, delta=0.05 * 4000 * 50)
        for key in ("max_nonorthogonality", "avg_nonorthogonality", "max_skewness",
                    "max_aspect_ratio"):
            self.assertIsInstance(metrics[key], float, key)
        self.assertEqual(metrics["severe_nonorthogonal_faces"], 0)
        self.assertLess(metrics["max_nonorthogonality"], 60.0)
        self.assertLess(metrics["avg_nonorthogonality"], metrics["max_nonorthogonality"])
        self.assertLess(metrics["max_skewness"], 3.0)
        self.assertLess(metrics["max_aspect_ratio"], 1000.0)
        summary = read_json(os.path.join(self.case, "mesh_analysis.json"))
        self.assertEqual(summary["outputs"],
                         ["constant/polyMesh", "VTK/boundary.vtp", "wing.stl", "log_mesh.txt"])

    def test_mesh_figures(self):
        self.assertFigures(self.case, ["wing_mesh_view_%s.png" % v for v in ("z", "y", "x", "3d")])

    def test_analysis_reads_the_last_check_report(self):
        _, case = new_case()
        report = ("Mesh stats\n    cells:            %d\n"
                  "    Max aspect ratio = %s OK.\n"
                  "    Mesh non-orthogonality Max: %s average: 5\n"
                  "   *Number of severely non-orthogonal (> 70 degrees) faces: %d.\n"
                  "    Max skewness = 0.5 OK.\nMesh OK.\n")
        with open(os.path.join(case, "log_mesh.txt"), "w") as handle:
            handle.write("mesher output\n" + report % (10, "5", "20", 1) + report % (20, "7", "75", 4))
        run(MESH_ANALYZE[2], case)
        metrics = read_json(os.path.join(case, "mesh_analysis_metrics.json"))
        self.assertEqual((metrics["n_cells"], metrics["max_aspect_ratio"],
                          metrics["max_nonorthogonality"], metrics["severe_nonorthogonal_faces"]),
                         (20, 7.0, 75.0, 4))
        self.assertEqual(read_json(os.path.join(case, "mesh_analysis.json"))["outputs"],
                         ["log_mesh.txt"])


class MeshInputsTest(unittest.TestCase):
    def mesh(self, case, extra="", cells=4000, layers=50, geometry=GEOMETRY,
             profiles="naca0012 naca0012"):
        line = MESH_LINE.format(cells=cells, layers=layers).replace(GEOMETRY, geometry)
        line = line.replace("naca0012 naca0012", profiles)
        run(line.replace(" > log_mesh.txt", extra + " > log_mesh.txt"), case)
        return read_json(os.path.join(case, "constant", "polyMesh", "standin_mesh.json"))

    def test_cell_count_follows_surface_cells_times_layers(self):
        _, case = new_case()
        for cells, layers in ((4000, 50), (8945, 112), (1000, 20)):
            state = self.mesh(case, cells=cells, layers=layers)
            self.assertAlmostEqual(state["n_cells"] / float(cells * layers), 1.0, delta=0.08)

    def test_planform_is_applied(self):
        _, case = new_case()
        cases = [
            # (geometry, tip LE x, tip LE z, tip TE z sign)
            ("-chords 1.0 0.5 -spans 2.0 -sweeps 30.0 -dihedrals 0.0 -twists 0.0",
             2.0 * math.tan(math.radians(30)), 0.0, 0),
            ("-chords 1.0 1.0 -spans 2.0 -sweeps 0.0 -dihedrals 10.0 -twists 0.0",
             0.0, 2.0 * math.tan(math.radians(10)), 0),
            ("-chords 1.0 1.0 -spans 2.0 -sweeps 0.0 -dihedrals 0.0 -twists 8.0", 0.0, 0.0, -1),
        ]
        for geometry, x_le, z_le, te_sign in cases:
            self.mesh(case, geometry=geometry)
            points, _ = standin_common.read_stl(os.path.join(case, "wing.stl"))
            tip = [p for p in points if abs(p[1] - 2.0) < 1e-9]
            le = min(tip, key=lambda p: p[0])
            te = max(tip, key=lambda p: p[0])
            self.assertAlmostEqual(le[0], x_le, places=5, msg=geometry)
            self.assertAlmostEqual(le[2], z_le, places=5, msg=geometry)
            if te_sign:
                self.assertLess(te[2], -0.1, geometry)   # nose-up twist lowers the trailing edge
            else:
                self.assertAlmostEqual(te[2], z_le, places=3, msg=geometry)

    def test_cambered_and_unknown_profiles(self):
        _, case = new_case()
        self.mesh(case, profiles="naca4412 mystery_foil")
        with open(os.path.join(case, "log_mesh.txt")) as handle:
            log = handle.read()
        self.assertIn("mystery_foil", log)
        points, _ = standin_common.read_stl(os.path.join(case, "wing.stl"))
        root = [p[2] for p in points if abs(p[1]) < 1e-9]
        tip = [p[2] for p in points if abs(p[1] - 3.0) < 1e-9]
        self.assertGreater(max(root) + min(root), 0.05)       # 4% camber lifts the root section
        self.assertAlmostEqual(max(tip) + min(tip), 0.0, places=6)  # symmetric fallback

    def test_inconsistent_sections_fail(self):
        _, case = new_case()
        bad = "-chords 1.0 1.0 1.0 -spans 3.0 -sweeps 0.0 -dihedrals 0.0 -twists 0.0"
        line = MESH_LINE.format(cells=4000, layers=50).replace(GEOMETRY, bad)
        proc = run(line.replace(" > log_mesh.txt 2>&1", ""), case, check=False)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("airfoil_profiles", proc.stderr)


def solver_line(case, alpha=2.0, extra=""):
    return ("mpirun -np 2 python script_run_dafoam.py -task=run_model -angle_of_attack=%r"
            " -fixed_lift_coeff=-1.0 -mach_number=0.2 -solver_name=DASimpleFoam"
            " -turbulence_model=SpalartAllmaras -max_flow_iters=1000 -reynolds_number=5000000.0"
            " -primal_func_std_tol=1e-05 -primal_func_slope_tol=1e-05 -reference_area=3.0"
            " -reference_length=1.0 -n_cst_coeffs=8%s -cst_coeffs %s %s > log_simulation.txt 2>&1"
            % (alpha, extra, cst_words(case), GEOMETRY))


class AeroSimulationTest(Checks):
    @classmethod
    def setUpClass(cls):
        cls.root, cls.case = MeshedCase.copy("aero_case")
        run(PREPARE, cls.case)
        for line in [solver_line(cls.case)] + SOLVER_TAIL + ["touch run_finished.pid"]:
            run(line, cls.case)
        plot = "python script_plot_results.py -mode %s -case_dir . %s >> log_plot_cfd.txt 2>&1"
        lines = [plot % ("general_plot_residual", "-log_file log_simulation.txt"),
                 plot % ("general_plot_function", "-log_file log_simulation.txt")]
        lines += [plot % ("wing_plot_flow_field", opts) for opts in FIELD_PLOTS]
        lines.append(plot % ("wing_plot_pressure_profile",
                             "-time_step=-1 -mesh_file VTK/boundary.vtp " + PROFILE_OPTIONS))
        lines.append("python script_workflow_helpers.py write-cfd-analysis --log-file"
                     " log_simulation.txt --output-file cfd_analysis_metrics.json")
        for line in lines:
            run(line, cls.case)

    def test_prepared_case(self):
        data = read_json(os.path.join(self.case, "cst_coeffs.prepare.json"))
        coeffs = data["cst_coeffs"]
        self.assertEqual(len(coeffs), 2 * 8 * 2)
        self.assertTrue(all(isinstance(v, float) for v in coeffs))
        upper, lower = coeffs[:8], coeffs[8:16]
        self.assertTrue(all(u > 0 for u in upper))
        for u, l in zip(upper, lower):
            self.assertAlmostEqual(u, -l)            # NACA 0012 is symmetric
        thickness, _ = standin_common.cst_thickness_camber(upper, lower)
        self.assertAlmostEqual(thickness, 0.12, delta=0.003)
        with open(os.path.join(self.case, "system", "controlDict")) as handle:
            self.assertIn("DASimpleFoam", handle.read())

    def test_run_leaves_a_reconstructed_solution(self):
        self.assertFalse([d for d in os.listdir(self.case) if d.startswith("processor")])
        times = standin_common.time_dirs(self.case)
        self.assertEqual(times[0], "0")
        self.assertGreater(int(times[-1]), 50)
        data = standin_common.read_vtp(os.path.join(self.case, "VTK", "boundary.vtp"))
        self.assertEqual(sorted(data["point_data"]), ["T", "U", "nut", "p", "rho"])

    def test_required_figures(self):
        self.assertFigures(self.case, [
            "general_residual_cfd.png", "general_function_cd.png", "general_function_cl.png",
            "general_function_cm.png", "wing_flow_field_Cp_3d.png",
            "wing_flow_field_U_3d.png"] + PROFILE_FIGURES)

    def test_cfd_metrics(self):
        m = read_json(os.path.join(self.case, "cfd_analysis_metrics.json"))
        self.assertIs(m["has_nan_inf"], False)
        self.assertIsInstance(m["cd_stddev"], float)
        self.assertLess(m["cd_stddev"], 1e-5)
        self.assertEqual(sorted(m["residual_drop_orders"]), ["U0", "U1", "U2", "nuTilda", "p"])
        self.assertGreater(min(m["residual_drop_orders"].values()), 5.0)
        self.assertIsInstance(m["n_primal_runs"], int)
        self.assertEqual(m["n_primal_runs"], 1)
        for key in ("final_cd", "final_cl", "final_cm"):
            self.assertIsInstance(m[key], float, key)
        self.assertGreater(m["final_cl"], 0.05)
        self.assertTrue(0.004 < m["final_cd"] < 0.05)

    def test_coefficient_lines_never_run_into_the_next_line(self):
        # A reader whose whitespace may cross line ends must see the same values
        # as a line-by-line reader.
        with open(os.path.join(self.case, "log_simulation.txt")) as handle:
            text = handle.read()
        num = r"([\d.eE+\-]+)"
        for name in ("CD", "CL", "CM"):
            loose = re.findall("^" + name + r":\s*" + num + r"(?:\s+\w+:\s*" + num + ")?", text,
                               re.MULTILINE)
            strict = standin_common.coefficient_series(text, name)
            self.assertEqual([float(b or a) for a, b in loose], strict, name)
        self.assertIsNone(re.search(r"\b(nan|inf)\b", text, re.IGNORECASE))

    def test_results_follow_the_inputs(self):
        _, case = MeshedCase.copy("alpha_case")
        run(PREPARE, case)
        final = {}
        for alpha in (0.0, 4.0):
            run(solver_line(case, alpha).replace("-np 2", "-np 3"), case)
            with open(os.path.join(case, "log_simulation.txt")) as handle:
                m = re.search(r"Final CD (\S+) CL (\S+)", handle.read())
            final[alpha] = (float(m.group(1)), float(m.group(2)))
        self.assertAlmostEqual(final[0.0][1], 0.0, places=6)   # symmetric section, no lift
        self.assertGreater(final[4.0][1], 0.25)
        self.assertGreater(final[4.0][0], final[0.0][0])      # induced drag
        self.assertEqual(sorted(d for d in os.listdir(case) if d.startswith("processor")),
                         ["processor0", "processor1", "processor2"])

    def test_warm_start_staging(self):
        root, case = MeshedCase.copy("warm_case")
        stage = "python script_workflow_helpers.py stage-warm-start --initialize-from %s --case-dir ."
        empty = os.path.join(root, "empty")
        os.makedirs(empty)
        for source in (os.path.join(root, "does_not_exist"), empty):
            proc = run(stage % source, case, check=False)
            self.assertNotEqual(proc.returncode, 0, source)
            self.assertIn(source, proc.stderr)
        run(stage % self.case + " > log_warmstart.txt 2>&1 || exit $?", case)
        for name in ("U", "p", "nut"):
            self.assertTrue(os.path.isfile(os.path.join(case, "0", name)), name)
        run(PREPARE, case)
        run(solver_line(case, extra=" -initialize_from=%s" % self.case), case)
        with open(os.path.join(case, "log_simulation.txt")) as handle:
            first = float(re.search(r"^U0 initRes: (\S+)", handle.read(), re.MULTILINE).group(1))
        self.assertLess(first, 0.1)

    def test_given_coefficients_are_kept_and_counted(self):
        _, case = new_case()
        given = " ".join(["0.2"] * 8 + ["-0.1"] * 8)
        run(PREPARE.replace("naca0012 naca0012", "naca2412") + " --cst-coeffs " + given, case)
        self.assertEqual(read_json(os.path.join(case, "cst_coeffs.prepare.json"))["cst_coeffs"],
                         [0.2] * 8 + [-0.1] * 8)
        proc = run(PREPARE + " --cst-coeffs " + given, case, check=False)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("32", proc.stderr)


class CoupledLogTest(unittest.TestCase):
    def test_worked_example(self):
        lines = ["Running Primal Solver 1", "U0 initRes: 1.0e+00", "U0 initRes: 2.5e-03",
                 "CD: 0.03", "----", "CL: 0.4 W: 0.41",
                 "Function CD std 1.2e-05 satisfied the prescribed tolerance 1e-04",
                 "NL: NLBGS 1 ; 3.2e-02 1", "Running Primal Solver 2", "p initRes: 4.0e-02",
                 "CD: 0.032 W: 0.031", "NL: NLBGS 2 ; 1.6e-04 0.005", "NL: NLBGS Converged"]
        path = os.path.join(temp_root(), "log.txt")
        with open(path, "w") as handle:
            handle.write("\n".join(lines) + "\n")
        data = script_workflow_helpers.parse_aero_struct_log(path)
        self.assertEqual(data["n_nlbgs"], 2)
        self.assertTrue(data["nlbgs_converged"])
        self.assertEqual(data["nlbgs_cd"], [0.03, 0.031])
        self.assertEqual(data["nlbgs_cl"], [0.41])
        self.assertEqual((data["n_primal_runs"], data["n_cfd_converged"]), (2, 1))
        self.assertEqual(data["last_init_res"]["p"], [0.04])
        self.assertEqual(data["last_init_res"]["U0"], [])
        metrics = script_workflow_helpers.build_aero_struct_metrics(data, path, 1e-3, None)
        self.assertEqual(metrics["rtol"], 1e-3)
        self.assertIsNone(metrics["atol"])
        self.assertAlmostEqual(metrics["final_rel_tol_orders"], math.log10(5.0))
        self.assertAlmostEqual(metrics["cd_delta_last_two"], 0.001)

    def test_driver_declares_its_coupling_tolerances(self):
        rtol, atol = script_workflow_helpers.parse_nlbgs_tolerances(
            os.path.join(ASSETS, "script_run_dafoam_aero_struct.py"))
        self.assertEqual((rtol, atol), (1e-6, 1e-8))


class AeroStructTest(Checks):
    @classmethod
    def setUpClass(cls):
        cls.root, cls.case = MeshedCase.copy("struct_case")
        run("python script_generate_fea_mesh.py -n_ribs=10 -n_spars=2 -total_elements_target=3000"
            " -wingbox_span=0.95 -wingbox_chord_start=0.2 -wingbox_chord_end=0.8"
            " > log_fea_mesh.txt 2>&1", cls.case)
        run("python script_plot_results.py -mode wing_plot_wingbox_mesh -case_dir ."
            " -camera_scale 0.9 > log_fea_mesh_plot.txt 2>&1", cls.case)
        run("python script_workflow_helpers.py write-fea-mesh-analysis --analysis-file"
            " fea_mesh_analysis.json", cls.case)

    def test_fea_mesh(self):
        summary = read_json(os.path.join(self.case, "fea_mesh_analysis.json"))
        self.assertIn("wingbox.bdf", summary["outputs"])
        self.assertIn("wingbox.dat", summary["outputs"])
        self.assertEqual((summary["n_ribs"], summary["n_spars"]), (10, 2))
        self.assertAlmostEqual(summary["n_elements"], 3000, delta=300)
        self.assertAlmostEqual(summary["bounding_box"][1][1], 0.95 * 3.0, places=6)
        self.assertFigures(self.case, ["wingbox_mesh_view_3d.png"])

    def test_coupled_simulation(self):
        case = self.case
        run(PREPARE, case)
        line = ("mpirun -np 2 python script_run_dafoam_aero_struct.py -task=run_model"
                " -angle_of_attack=3.0 -fixed_lift_coeff=-1.0 -mach_number=0.2"
                " -solver_name=DARhoSimpleFoam -turbulence_model=SpalartAllmaras"
                " -reynolds_number=5000000.0 -primal_min_iters=20 -primal_func_std_tol=1e-05"
                " -primal_func_slope_tol=1e-05 -n_cst_coeffs=8 -cst_coeffs %s -reference_area=3.0"
                " -reference_length=1.0 -struct_material=aluminum -struct_panel_thickness=0.01"
                " -struct_safety_factor=1.5 -le_radius_constraint=0.7 -thickness_constraint=0.5"
                " -volume_constraint=1.0 -nlbgs_rel_tol=1e-06 -nlbgs_abs_tol=1e-08 %s"
                " > log_simulation.txt 2>&1" % (cst_words(case), GEOMETRY))
        for cmd in [line] + SOLVER_TAIL + ["f5tovtk scenario1_*.f5 >> log_simulation.txt 2>&1",
                                           "touch run_finished.pid"]:
            run(cmd, case)
        self.assertTrue(os.path.isfile(os.path.join(case, "scenario1_000.vtk")))
        run("python script_workflow_helpers.py write-aero-struct-analysis --log-file"
            " log_simulation.txt --output-file aero_struct_analysis_metrics.json --script-file"
            " script_run_dafoam_aero_struct.py --nlbgs-rel-tol 1e-06 --nlbgs-abs-tol 1e-08", case)
        m = read_json(os.path.join(case, "aero_struct_analysis_metrics.json"))
        self.assertEqual(len(m), 21)
        self.assertIs(m["has_nan_inf"], False)
        self.assertIs(m["nlbgs_converged"], True)
        self.assertEqual(m["n_nlbgs"], len(m["nlbgs_iters"]))
        self.assertEqual(m["n_primal_runs"], m["n_nlbgs"])
        self.assertLess(m["final_rel_tol_orders"], 0.0)
        self.assertLess(m["final_abs_tol_orders"], 0.0)
        self.assertLess(m["worst_force_std"], 1e-3)
        self.assertEqual(list(m["last_primal_residual_drop_orders"]),
                         ["U0", "U1", "U2", "he", "p", "nuTilda"])
        self.assertGreater(m["last_primal_residual_drop_orders"]["he"], 4.0)
        plot = ("python script_plot_results.py -mode %s -case_dir . %s"
                " >> log_plot_aero_struct.txt 2>&1")
        for mode, opts in [("general_plot_residual", "-log_file log_simulation.txt"),
                           ("general_plot_function", "-log_file log_simulation.txt")] + \
                [("wing_plot_flow_field", o) for o in FIELD_PLOTS] + \
                [("wing_plot_pressure_profile", "-time_step=-1 -mesh_file VTK/boundary.vtp "
                  + PROFILE_OPTIONS)]:
            run(plot % (mode, opts), case)
        self.assertFigures(case, ["general_residual_cfd.png", "general_function_cd.png",
                                  "general_function_cl.png", "general_function_cm.png",
                                  "wing_flow_field_Cp_3d.png", "wing_flow_field_U_3d.png"]
                           + PROFILE_FIGURES)

    def test_thinner_panels_deflect_more(self):
        tips = {}
        for thickness in (0.01, 0.002):
            line = ("python script_run_dafoam_aero_struct.py -task=run_model -angle_of_attack=3.0"
                    " -mach_number=0.2 -reynolds_number=5000000.0 -n_cst_coeffs=1"
                    " -cst_coeffs 0.17 -0.17 0.17 -0.17 -struct_panel_thickness=%r %s"
                    % (thickness, GEOMETRY))
            log = run(line, self.case).stdout
            tips[thickness] = float(re.findall(r"tip displacement (\S+) m", log)[-1])
        self.assertGreater(tips[0.002], 3.0 * tips[0.01])


OPT_FIGURES = ["general_residual_cfd.png", "general_residual_adjoint.png",
               "general_function_cd.png", "general_function_cl.png",
               "general_opt_hst_feasibility.png", "general_opt_hst_optimality.png",
               "wing_flow_field_Cp_3d_baseline.png", "wing_flow_field_Cp_3d_optimized.png",
               "wing_flow_field_U_3d_baseline.png", "wing_flow_field_U_3d_optimized.png"]
OPT_KEYS = ["optimizer", "exit_status", "has_nan_inf", "opt_iters", "objective_initial",
            "objective_final", "objective_reduction_pct", "final_feasibility",
            "final_optimality", "last_primal_converged", "last_tol_val", "last_tol_thr",
            "flow_residual_drop_orders", "adjoint_residual_drop_orders", "final_obj",
            "final_con", "baseline_design_variables", "optimized_design_variables"]


def analyze_optimization(case, optimizer_log, writer, report, output):
    plot = "python script_plot_results.py -mode %s -case_dir . %s >> log_opt_plots.txt 2>&1"
    surfaces = " -mesh_file VTK/boundary_baseline.vtp VTK/boundary_optimized.vtp"
    lines = [plot % ("general_plot_residual", "-log_file log_optimization.txt"),
             plot % ("general_plot_function", "-log_file log_optimization.txt"),
             plot % ("general_plot_optimization_history",
                     "-hist_file OptView.hst -optimizer_log " + optimizer_log)]
    lines += [plot % ("wing_plot_flow_field", o + surfaces) for o in FIELD_PLOTS]
    lines.append(plot % ("wing_plot_pressure_profile", "-time_step=-1" + surfaces + " "
                         + PROFILE_OPTIONS))
    lines.append("python script_workflow_helpers.py %s --log-file %s --hist-file OptView.hst"
                 " --scaling-report-file %s --n-cst-coeffs 8 --n-sections 2 --output-file %s"
                 % (writer, optimizer_log, report, output))
    for line in lines:
        run(line, case)
    return read_json(os.path.join(case, output))


class OptimizationTest(Checks):
    def check_metrics(self, m, optimizer):
        self.assertEqual(list(m)[:18], OPT_KEYS)
        self.assertEqual(m["optimizer"], optimizer)
        self.assertIs(m["has_nan_inf"], False)
        self.assertGreater(m["objective_reduction_pct"], 1.0)
        self.assertLess(m["final_feasibility"], 1e-6)
        self.assertGreater(min(m["flow_residual_drop_orders"].values()), 5.0)
        self.assertGreater(m["adjoint_residual_drop_orders"], 5.0)
        self.assertIs(m["last_primal_converged"], True)
        self.assertEqual(len(m["optimized_design_variables"]["shape"]), 2)

    def test_aero_optimization(self):
        _, case = MeshedCase.copy("opt_case")
        run(PREPARE, case)
        line = ("mpirun -np 2 python script_run_dafoam.py -task=run_driver -optimizer=ipopt"
                " -angle_of_attack=2.0 -mach_number=0.2 -solver_name=DASimpleFoam"
                " -turbulence_model=SpalartAllmaras -max_adj_iters=1000 -pc_fill_level=1"
                " -max_flow_iters=1000 -reynolds_number=5000000.0 -lift_constraint=0.5"
                " -le_radius_constraint=0.7 -thickness_constraint=0.5 -volume_constraint=1.0"
                " -max_opt_iters=100 -primal_func_std_tol=1e-05 -primal_func_slope_tol=1e-05"
                " -reference_area=3.0 -reference_length=1.0 -n_cst_coeffs=8"
                " -active_design_vars aoa twist shape -cst_coeffs %s %s"
                " > log_optimization.txt 2>&1" % (cst_words(case), GEOMETRY))
        for cmd in [line, "reconstructPar -withZero >> log_optimization.txt 2>&1",
                    "rm -rf processor* >> log_optimization.txt 2>&1",
                    "python script_workflow_helpers.py export-optimization-boundary-vtks"
                    " --case-dir . >> log_optimization.txt 2>&1", "touch run_finished.pid"]:
            run(cmd, case)
        for name in ("OptView.hst", "VTK/boundary_baseline.vtp", "VTK/boundary_optimized.vtp",
                     "opt_IPOPT.txt"):
            self.assertTrue(os.path.isfile(os.path.join(case, name)), name)
        m = analyze_optimization(case, "opt_IPOPT.txt", "write-optimization-analysis",
                                 "reports/script_run_dafoam/driver_scaling_report.html",
                                 "optimization_analysis_metrics.json")
        self.check_metrics(m, "IPOPT")
        self.assertIn("Optimal Solution Found", m["exit_status"])
        self.assertFigures(case, OPT_FIGURES + PROFILE_FIGURES)

    def test_aero_struct_optimization(self):
        _, case = MeshedCase.copy("struct_opt_case")
        run("python script_generate_fea_mesh.py -n_ribs=6 -n_spars=3 -total_elements_target=800"
            " -wingbox_span=0.9 -wingbox_chord_start=0.15 -wingbox_chord_end=0.7"
            " > log_fea_mesh.txt 2>&1", case)
        run(PREPARE, case)
        line = ("mpirun -np 2 python script_run_dafoam_aero_struct.py -task=run_driver"
                " -optimizer=SLSQP -lift_constraint=0.5 -angle_of_attack=3.0 -mach_number=0.2"
                " -solver_name=DASimpleFoam -turbulence_model=SpalartAllmaras"
                " -reynolds_number=5000000.0 -max_adj_iters=1000 -pc_fill_level=1"
                " -max_opt_iters=100 -primal_min_iters=20 -primal_func_std_tol=1e-05"
                " -primal_func_slope_tol=1e-05 -n_cst_coeffs=8 -active_design_vars twist shape"
                " -cst_coeffs %s -reference_area=3.0 -reference_length=1.0"
                " -struct_material=aluminum -struct_panel_thickness=0.01 -struct_safety_factor=1.5"
                " -le_radius_constraint=0.7 -thickness_constraint=0.5 -volume_constraint=1.0"
                " -nlbgs_rel_tol=1e-06 -nlbgs_abs_tol=1e-08 %s > log_optimization.txt 2>&1"
                % (cst_words(case), GEOMETRY))
        log = " >> log_optimization.txt 2>&1"
        for cmd in [line, "reconstructPar -withZero" + log, "rm -rf processor*" + log,
                    "python script_workflow_helpers.py export-optimization-boundary-vtks"
                    " --case-dir ." + log, "f5tovtk scenario1_*.f5" + log,
                    "python script_workflow_helpers.py export-optimization-structural-vtks"
                    " --case-dir ." + log, "touch run_finished.pid"]:
            run(cmd, case)
        for name in ("structure_baseline.vtk", "structure_optimized.vtk", "OptView.hst",
                     "reports/script_run_dafoam_aero_struct/driver_scaling_report.html"):
            self.assertTrue(os.path.isfile(os.path.join(case, name)), name)
        with open(os.path.join(case, "structure_optimized.vtk")) as handle:
            self.assertEqual(handle.readline().strip(), "# vtk DataFile Version 3.0")
        m = analyze_optimization(case, "opt_SLSQP.txt", "write-aero-struct-optimization-analysis",
                                 "reports/script_run_dafoam_aero_struct/driver_scaling_report.html",
                                 "aero_struct_optimization_analysis_metrics.json")
        self.check_metrics(m, "SLSQP")
        self.assertIn("ks_failure", m["final_con"])
        self.assertFigures(case, OPT_FIGURES + PROFILE_FIGURES)

    def test_without_design_variables_nothing_improves(self):
        _, case = MeshedCase.copy("no_dv_case")
        run(PREPARE, case)
        run("python script_run_dafoam.py -task=run_driver -optimizer=SNOPT -angle_of_attack=2.0"
            " -mach_number=0.2 -reynolds_number=5000000.0 -lift_constraint=0.3 -n_cst_coeffs=8"
            " -active_design_vars -cst_coeffs %s %s > log_optimization.txt 2>&1"
            % (cst_words(case), GEOMETRY), case)
        parsed = standin_common.parse_optimizer_log(os.path.join(case, "opt_SNOPT_summary.txt"))
        self.assertEqual(len(parsed["iterations"]), 1)
        self.assertNotIn("finished successfully", parsed["exit"])


if __name__ == "__main__":
    unittest.main()
