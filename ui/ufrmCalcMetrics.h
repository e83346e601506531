// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cost window's design measures, shared by its building and its own
// code.
namespace CalcMetrics {

constexpr int ClientWidth = 625;
constexpr int ClientHeight = 602;
constexpr int ToolbarHeight = 57;
constexpr int SmallFont = 11; // 8 pt
constexpr int LargeFont = 19; // 14 pt

} // namespace CalcMetrics
