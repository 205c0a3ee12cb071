#pragma once
// Pixel sizes are designed for 96 DPI and scaled to the resolution of the
// screen the user works on. Each routine has a form with an explicit DPI.

inline constexpr int kDesignDPI = 96;

// The logical DPI of the active window's screen, else of the primary
// screen; 96 without a screen (no graphical application).
int GetCurrentDPI();

// value * dpi / 96, halves rounded away from zero.
int ScaleByDPI(int value, int dpi);
int ScaleByDPI(int value);
// The pixels scaling adds: round(value * (dpi / 96 - 1)), halves to even.
// Raises EAppError for a result outside the 32-bit range.
int DPIExtra(int value, int dpi);
int DPIExtra(int value);
// value * 96 / dpi, rounded up to the next whole number.
int UnscaleByDPI(int value, int dpi);
int UnscaleByDPI(int value);
