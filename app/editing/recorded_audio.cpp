#include "app/editing/recorded_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "engine/core/code_pages.h"
#include "engine/core/memory.h"

namespace plotvane {

namespace {

std::string Narrow(const std::u16string& path) {
    const std::unique_ptr<char, quenvar::MemDeleter> text(quenvar::WideToUTF8Dup(path.c_str()));
    return text ? std::string(text.get()) : std::string();
}

// Copies the file; the target must not exist. A failed copy leaves no target behind.
bool CopyNewFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(in, block, sizeof block);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, block + done, static_cast<std::size_t>(got - done));
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok) break;
    }
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

}  // namespace

bool CopyRecordedAudio(ChartDocument& document, const std::u16string& projectPath,
                       const std::u16string& recordingPath) {
    const char16_t* audio = document.GetAudioFile();
    if (audio == nullptr || *audio == 0) return true;
    const std::u16string old = audio;
    std::u16string target = projectPath + u".wav";
    std::replace(target.begin(), target.end(), u'\\', u'/');
    if (EqualNoCase(old, target)) return true;
    std::u16string source;
    if (!document.ResolvePath(old.c_str(), source)) source = old;
    if (!CopyNewFile(Narrow(source), Narrow(target))) return false;
    document.SetAudioFile(target.c_str());
    if (EqualNoCase(old, recordingPath)) ::unlink(Narrow(source).c_str());
    return true;
}

}  // namespace plotvane
