// A sound input the recorder reads: the steps of a recording, each of which can fail on its own.
// The ALSA device is the real one; tests put in devices that fail at a chosen step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace plotvane {

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // Each returns false on failure; Close is safe on a closed device.
    virtual bool Open(const std::string& name) = 0;
    virtual bool SetFormat(std::uint32_t sampleRate, std::uint16_t channels) = 0;
    virtual bool Start() = 0;
    // Reads what is there without waiting, at most `frames.size()` 16-bit frames (one channel);
    // the number read, or -1 when the device failed.
    virtual std::ptrdiff_t ReadAvailable(std::span<std::int16_t> frames) = 0;
    virtual bool Stop() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// The ALSA capture device (16-bit little-endian, interleaved, non-blocking).
std::unique_ptr<CaptureDevice> NewAlsaCaptureDevice();

}  // namespace plotvane
