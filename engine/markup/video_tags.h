// The <Video> tag: a movie file brought into the target clip. An FLV file's frames become SWF
// video-stream tags; any other video (AVI, QuickTime/MP4, animated GIF, whatever FFmpeg opens)
// is decoded into one bitmap per shown movie frame; the file's sound track, when there is one,
// is streamed alongside.
#pragma once

#include <cstdint>
#include <cstdio>

namespace quenvar {

class MmlMediaInput;
class VideoFrameSource;

// <Video>: 0 inside a button (the compile stops), else 1; problems are reported and end the tag.
int ParseVideo(MmlMediaInput& input);

// The FLV file's video tags as a video stream placed in the target clip from its current
// frame: 1 when the video was placed, 0 after a message.
int LoadVideoFlv(MmlMediaInput& input, std::FILE* file, const char16_t* path);

// The frame source for the sniffed media type (GIF, AVI falling back to QuickTime, else
// QuickTime) opened and encoded: nonzero on success, 0 without a message. `cutShort` tells
// whether the file that was encoded ends before its header says.
int OpenVideoSource(MmlMediaInput& input, int mediaType, const char16_t* path, bool& cutShort);

// A bitmap and a replacing placement for each movie frame that shows a new source frame, from
// the target clip's current frame; the cursor returns there. 1, or 0 on failure.
int EncodeVideoFrames(MmlMediaInput& input, VideoFrameSource& source);

// Registers the tag with the tag table.
void RegisterVideoTags();

}  // namespace quenvar
