#pragma once
// Gauss-Legendre rules mapped onto [0, 1], shared by the two-term solver and the divergence analysis.
//
// An n-point rule integrates every polynomial of degree up to 2·n − 1 exactly (up to the rounding of
// the sum), so a polynomial integrand needs no more than that many nodes. The tables are constant
// data: the rules cost nothing to set up and are safe on any thread.

#include <array>
#include <cstddef>

namespace wing::gauss {

struct Node {
    double u; // abscissa in [0, 1]
    double w; // weight; the weights sum to 1
};

namespace detail {

// A symmetric rule on [−1, 1] is given by its non-negative abscissae t (ascending) and weights.
struct HalfNode {
    double t;
    double w;
};

template <std::size_t Count, std::size_t Half>
constexpr std::array<Node, Count> unit_rule(const std::array<HalfNode, Half>& half) {
    static_assert(Count == 2 * Half || Count == 2 * Half - 1, "a symmetric rule");
    std::array<Node, Count> rule{};
    const bool has_centre = Count % 2 == 1; // then half[0] is the centre t = 0
    std::size_t k = 0;
    for (std::size_t i = Half; i-- > (has_centre ? 1 : 0);) rule[k++] = {0.5 * (1.0 - half[i].t), 0.5 * half[i].w};
    if (has_centre) rule[k++] = {0.5, 0.5 * half[0].w};
    for (std::size_t i = has_centre ? 1 : 0; i < Half; ++i) rule[k++] = {0.5 * (1.0 + half[i].t), 0.5 * half[i].w};
    return rule;
}

// Roots of P5 and their weights.
inline constexpr std::array<HalfNode, 3> kHalf5{{
    {0.0, 0.5688888888888888888888888888888889},
    {0.5384693101056830910363144207002088, 0.4786286704993664680412915148356382},
    {0.9061798459386639927976268782993929, 0.2369268850561890875103328428111141},
}};

// Roots of P19 and their weights, to 36 digits.
inline constexpr std::array<HalfNode, 10> kHalf19{{
    {0.0, 0.161054449848783695979163625320916735},
    {0.160358645640225375868096115740743550, 0.158968843393954347649956439465047202},
    {0.316564099963629831990117328849844918, 0.152766042065859666778855400897662998},
    {0.464570741375960945717267148104102368, 0.142606702173606611775746109441902972},
    {0.600545304661681023469638164946239280, 0.128753962539336227675515784856877117},
    {0.720966177335229378617095860823781630, 0.111566645547333994716023901681765997},
    {0.822714656537142824978922486712713902, 0.0914900216224499994644620941238396527},
    {0.903155903614817901642660928532312488, 0.0690445427376412265807082580060130450},
    {0.960208152134830030852778840687651527, 0.0448142267656996003328381574019942120},
    {0.992406843843584403189017670253260494, 0.0194617882297264770363120414644384358},
}};

} // namespace detail

// 5 points, exact up to degree 9.
inline constexpr std::array<Node, 5> kRule5 = detail::unit_rule<5>(detail::kHalf5);
// 19 points, exact up to degree 37.
inline constexpr std::array<Node, 19> kRule19 = detail::unit_rule<19>(detail::kHalf19);

} // namespace wing::gauss
