#!/usr/bin/env python3
"""The divergence speed of the default wing over eccentricity and taper, drawn as a contour map.

usage: divergence_contour.py [OUTPUT.png]   (default divergence_contour.png)

Needs the wingdiv module and matplotlib; draws without a window.
"""
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt
import numpy as np

import wingdiv

e = np.linspace(0.05, 0.45, 200)    # eccentricity [-]
l1 = np.linspace(0.0, 0.09, 150)    # decrease of the section length per metre of span [m/m]
V_D = wingdiv.divergence_speed(e=e[:, None], l1=l1[None, :])  # shape (200, 150), m/s, converged series

fig, ax = plt.subplots(figsize=(7, 5))
filled = ax.contourf(l1, e, V_D, levels=20, cmap="RdYlGn")
lines = ax.contour(l1, e, V_D, levels=[200, 300, 400, 600], colors="black", linewidths=0.8)
ax.clabel(lines, fmt="%d m/s")
fig.colorbar(filled, ax=ax, label="V_D [m/s]")
ax.set_xlabel("l₁ (span slope) [m/m]")
ax.set_ylabel("e [-]")
ax.set_title("Divergence speed (converged Ritz series)")
out = sys.argv[1] if len(sys.argv) > 1 else "divergence_contour.png"
fig.savefig(out, dpi=120)
print(f"wrote {out}")
