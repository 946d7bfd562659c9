#pragma once
// The loads of a swept wing, and the bending deflection of every wing: internal to the solver, called
// by loads.cpp (front ends use loads.hpp). swept_wing.hpp states the model.
//
// A swept wing's static solution solves (K − p·B)·x = f with K, B and p of swept_wing.hpp and the
// loads of the rigid wing on the right: per unit of q·c², the torque (ag·e·α/c + Cmac)·l² and the lift
// ag·l·α/c. Its lift is L' = q·c²·ag·l·(α/c + θ − τ·w'); the totals are those of loads.hpp, now over
// the swept wing's lift, and η is the flexible over the rigid lift of α alone.
//
// An unswept wing keeps the torsion model's twist and loads to the last bit; its deflection follows
// from that twist's lift alone: Sw·c = b2³·q·ag·(α·∫ l·χ ds + Vwt·a).

#include <array>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/loads.hpp"

namespace wing::swept {

// Adds the deflection of an unswept wing to `loads`, whose twist has the coefficients a (zero beyond its
// own number of terms), in n bending functions.
void add_bending(SpanLoads& loads, const SolverInputs& in, const std::array<double, kMaxRitzTerms>& a, int n);

SpanLoads span_loads(const SolverInputs& in, int terms, int stations);
SpanLoads converged_span_loads(const SolverInputs& in, int max_terms, int stations);
double lift_effectiveness(const SolverInputs& in, int terms);
ConvergedEffectiveness converged_lift_effectiveness(const SolverInputs& in, int max_terms);

} // namespace wing::swept
