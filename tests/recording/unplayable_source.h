// The unplayable source of the library's tests (unplayable_source.cpp, a COM DLL of its own):
// its class id and the marker at the start of a file that the tests register it for.
#pragma once

constexpr char kUnplayableSourceClsid[] = "{D2499A9D-C2F3-4693-BA6B-91DFB1B82061}";
constexpr char kUnplayableMarker[] = "TAVLO-UNPLAYABLE";
