#pragma once
// IEEE half-precision storage: conversion to and from 32-bit floats, with
// the processor's F16C instructions where it has them and in software
// otherwise; both give the same bits (round to nearest, ties to even).

#include <cstddef>
#include <cstdint>
#include <span>

namespace veltrana::neural::half {

float to_f32(std::uint16_t h);
std::uint16_t from_f32(float f);

// Whole arrays, `out` as long as `in`.
void to_f32(std::span<const std::uint16_t> in, std::span<float> out);
void from_f32(std::span<const float> in, std::span<std::uint16_t> out);

// The software forms, for checking the fast ones.
void to_f32_soft(std::span<const std::uint16_t> in, std::span<float> out);
void from_f32_soft(std::span<const float> in, std::span<std::uint16_t> out);

}  // namespace veltrana::neural::half
