// Decoding an elementary video stream with the ffmpeg program, for tests that check encoders
// against an independent decoder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// True when the ffmpeg program can be run.
bool HaveFfmpeg();
// Decodes stream (ffmpeg input format, e.g. "m4v") into yuv420p frames appended to yuv.
// False with ffmpeg's complaint in why when decoding failed.
bool FfmpegDecodeToYuv(const std::vector<uint8_t>& stream, const std::string& format,
                       std::vector<uint8_t>* yuv, std::string* why);
// PSNR (dB) of two planes of w x h samples; 99 when identical.
double PlanePsnr(const uint8_t* a, int stride_a, const uint8_t* b, int stride_b, int w, int h);
