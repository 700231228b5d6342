// ALSA devices of the audio tests, defined in a private ~/.asoundrc before the first ALSA call
// of the test process: "pvtest_sine" records a 440 Hz sine from a file, "pvtest_sink" writes
// what is played to a file of raw samples (44100 Hz, mono, 16-bit), "pvtest_none" cannot open.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace plotvane {

inline constexpr std::uint32_t kSinkRate = 44100;

// The folder of the private HOME, made once per test process.
inline const std::filesystem::path& AlsaTestHome() {
    static const std::filesystem::path home = [] {
        const std::filesystem::path dir =
            std::filesystem::path(QV_TEST_TMP) / ("alsa_home_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::vector<std::int16_t> sine(11025 * 20);
        for (std::size_t i = 0; i < sine.size(); ++i) {
            sine[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * i / 11025.0));
        }
        std::ofstream(dir / "sine.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(sine.data()),
                   static_cast<std::streamsize>(sine.size() * 2));
        const std::string d = dir.string();
        std::ofstream(dir / ".asoundrc")
            << "pcm.pvtest_sine { type file; slave.pcm \"null\"; file \"/dev/null\"; infile \"" << d
            << "/sine.raw\"; format \"raw\" }\n"
            << "pcm.pvtest_file { type file; slave.pcm \"null\"; file \"" << d
            << "/sink.raw\"; format \"raw\" }\n"
            << "pcm.pvtest_sink { type plug; slave { pcm \"pvtest_file\"; rate " << kSinkRate
            << "; channels 1; format S16_LE } }\n";
        ::setenv("HOME", d.c_str(), 1);
        return dir;
    }();
    return home;
}

inline std::vector<std::int16_t> ReadSamples(const std::filesystem::path& path,
                                             std::size_t skipBytes = 0) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(skipBytes));
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), 2)) samples.push_back(sample);
    return samples;
}

// Frequency from the zero crossings of the loud part; 0 for silence.
inline double DominantFrequency(const std::vector<std::int16_t>& samples, double rate) {
    std::size_t first = samples.size(), last = 0, crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0) &&
            std::abs(samples[i] - samples[i - 1]) > 200) {
            if (first == samples.size()) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) / 2.0 / ((last - first) / rate);
}

}  // namespace plotvane
