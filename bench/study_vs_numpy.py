#!/usr/bin/env python3
"""The batch kernel against the numpy a user would write, side by side in one run.

usage: study_vs_numpy.py WINGDIV_BINARY [SIDE [ROUNDS]]   (PYTHONPATH must reach the wingdiv module)

Over a SIDE × SIDE grid of e and l1 (default 1000 × 1000 = 1 000 000 wings) it times
  1. `wingdiv study` writing the CSV to a file, against the two-term determinant root vectorised in
     numpy plus numpy.savetxt of the same table;
  2. wingdiv.divergence_speed(terms=2) over the grid (the two-term root), against the numpy computation
     alone;
  3. the converged series, the default of both (`wingdiv study`, `wingdiv.divergence_speed()`), beside
     them, with its agreement with the 16-term value on a sample of the grid.
Machine speed varies between sessions and from second to second on a shared machine, so the four are
timed in turn ROUNDS times (default 5) and each figure is the median of its rounds; only the ratios
printed here are meaningful.
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import wingdiv

# The default wing of the form, SI units.
AG, B2, RHO, G, T, L0, K = 4.774, 5.0, 1.225, 30e9, 0.001, 0.8, 0.0257

# 5-point Gauss-Legendre nodes and weights on [-1, 1].
NODES, WEIGHTS = np.polynomial.legendre.leggauss(5)


def numpy_two_term(e, l1):
    """The two-term Galerkin model's divergence speed, as one writes it in numpy: exact quadrature of
    K0 = -∫G·J·φi'·φj' dx and K1 = ∫ag·e·l²·φi·φj dx with φ1 = 1 - u², φ2 = 1 - u³, u = 1 - x/b2, then
    the smaller positive root of det(K0 + q·K1) = 0."""
    e = e[:, None]
    l1 = l1[:, None]
    x = 0.5 * B2 * (NODES + 1.0)[None, :]
    w = 0.5 * B2 * WEIGHTS[None, :]
    u = 1.0 - x / B2
    l = L0 - l1 * x
    GJ = G * K * T * l**3
    d1, d2 = 2.0 * u / B2, 3.0 * u**2 / B2          # dφ/dx
    p1, p2 = 1.0 - u**2, 1.0 - u**3
    a0 = -np.sum(w * GJ * d1 * d1, axis=1)
    b0 = -np.sum(w * GJ * d1 * d2, axis=1)
    c0 = -np.sum(w * GJ * d2 * d2, axis=1)
    C = AG * e * l**2
    a1 = np.sum(w * C * p1 * p1, axis=1)
    b1 = np.sum(w * C * p1 * p2, axis=1)
    c1 = np.sum(w * C * p2 * p2, axis=1)
    qa = a1 * c1 - b1 * b1
    qb = a0 * c1 + a1 * c0 - 2.0 * b0 * b1
    qc = a0 * c0 - b0 * b0
    disc = np.sqrt(qb * qb - 4.0 * qa * qc)
    roots = np.stack([(-qb - disc) / (2.0 * qa), (-qb + disc) / (2.0 * qa)])
    roots[roots <= 0] = np.inf
    q = roots.min(axis=0)
    return np.sqrt(2.0 * q / RHO)


def timed(f):
    """Wall time and the result of f(); the processor time (this process and its children, all
    threads) goes into CPU[-1] so that a busy machine can be told from a slow program."""
    def cpu():
        own = resource.getrusage(resource.RUSAGE_SELF)
        children = resource.getrusage(resource.RUSAGE_CHILDREN)
        return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime
    start, start_cpu = time.perf_counter(), cpu()
    result = f()
    CPU.append(cpu() - start_cpu)
    return time.perf_counter() - start, result


CPU = []


def main():
    wingdiv_binary = sys.argv[1]
    side = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    e_axis = np.linspace(0.05, 0.45, side)
    l1_axis = np.linspace(0.0, 0.09, side)
    E, L1 = (a.ravel() for a in np.meshgrid(e_axis, l1_axis, indexing="ij"))
    n = E.size
    print(f"{n} wings ({side} x {side} over e and l1), {os.cpu_count()} hardware threads")

    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    runs = {"study": [], "np_compute": [], "np_save": [], "kernel": [], "study_converged": [], "kernel_converged": []}
    cpu = {key: [] for key in runs}

    def record(key, f):
        wall, result = timed(f)
        runs[key].append(wall)
        cpu[key].append(CPU[-1])
        return result

    for _ in range(rounds):
        with tempfile.TemporaryDirectory() as scratch:
            study_csv = os.path.join(scratch, "study.csv")
            numpy_csv = os.path.join(scratch, "numpy.csv")
            record("study", lambda: subprocess.run(
                [wingdiv_binary, "study", "--vary", f"e=0.05:0.45:{side}", "--vary", f"l1=0:0.09:{side}",
                 "--model", "two_term", "-o", study_csv], check=True))
            V_np = record("np_compute", lambda: numpy_two_term(E, L1))
            record("np_save", lambda: np.savetxt(numpy_csv, np.column_stack([E, L1, V_np]), fmt="%.6f",
                                                 delimiter=",", header="e,l1,V_D two-term [m/s]", comments=""))
            size = os.path.getsize(study_csv)
            record("study_converged", lambda: subprocess.run(
                [wingdiv_binary, "study", "--vary", f"e=0.05:0.45:{side}", "--vary", f"l1=0:0.09:{side}",
                 "-o", study_csv], check=True))
        # terms=2: the two-term root, the very model of the numpy code (the default is the converged series).
        V = record("kernel", lambda: wingdiv.divergence_speed(e=e_axis[:, None], l1=l1_axis[None, :], terms=2))
        Vc = record("kernel_converged", lambda: wingdiv.divergence_speed(e=e_axis[:, None], l1=l1_axis[None, :]))
    agreement = np.max(np.abs(V.ravel() - V_np) / V.ravel())
    # The converged value against the 16-term value of every 101st wing.
    pick = np.arange(0, n, 101)
    V16 = wingdiv.divergence_speed(e=E[pick], l1=L1[pick], terms=16)
    agreement16 = np.max(np.abs(Vc.ravel()[pick] - V16) / V16)

    t_study, t_np_compute, t_np_save, t_kernel, t_study_c, t_kernel_c = (statistics.median(runs[k]) for k in runs)
    cpu_study, cpu_np_compute, cpu_np_save, cpu_kernel, _, _ = (statistics.median(cpu[k]) for k in cpu)
    t_np_total = statistics.median(a + b for a, b in zip(runs["np_compute"], runs["np_save"]))
    print(f"medians of {rounds} rounds")
    print(f"study to CSV:         wingdiv {t_study:7.3f} s   numpy+savetxt {t_np_total:7.3f} s   "
          f"ratio {t_np_total / t_study:6.1f} x   ({size / 1e6:.1f} MB)")
    print(f"divergence_speed:     wingdiv {t_kernel:7.3f} s   numpy         {t_np_compute:7.3f} s   "
          f"ratio {t_np_compute / t_kernel:6.1f} x")
    print(f"processor time (all threads): study {cpu_study:.3f} s, numpy+savetxt {cpu_np_compute + cpu_np_save:.3f} s, "
          f"divergence_speed {cpu_kernel:.3f} s, numpy {cpu_np_compute:.3f} s")
    print("every round, wingdiv/numpy in seconds: study " +
          " ".join(f"{a:.3f}/{b + c:.3f}" for a, b, c in zip(runs["study"], runs["np_compute"], runs["np_save"])) +
          "; divergence_speed " + " ".join(f"{a:.3f}/{b:.3f}" for a, b in zip(runs["kernel"], runs["np_compute"])))
    print(f"largest relative difference between the two: {agreement:.2e}")
    print(f"converged series: study {t_study_c:7.3f} s ({t_study_c / t_study:.2f} x the two-term study), "
          f"divergence_speed {t_kernel_c:7.3f} s ({t_kernel_c / t_kernel:.2f} x the two-term call, "
          f"{t_np_compute / t_kernel_c:.1f} x faster than numpy's two-term root)")
    print("every round, converged study / divergence_speed in seconds: " +
          " ".join(f"{a:.3f}/{b:.3f}" for a, b in zip(runs["study_converged"], runs["kernel_converged"])))
    print(f"converged against the 16-term value, {pick.size} wings: largest relative difference {agreement16:.2e}")


if __name__ == "__main__":
    main()
