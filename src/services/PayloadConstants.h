#pragma once
// The two fixed numbers of the request packing, shared by the program and by
// every service that unpacks its requests (the test servers include this too).

// Random capital letters put in front of the compressed request.
inline constexpr int kPayloadRandomLetters = 4;
// Characters moved from the start of the Base64 text to its end.
inline constexpr int kPayloadRotation = 5;
