#include "tools/compose/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "platform/io/output_file.h"

namespace procession {

namespace {

bool WritePage(OutputFile& file, const ogg_page& page) {
  return file.Write(page.header, static_cast<size_t>(page.header_len)) &&
         file.Write(page.body, static_cast<size_t>(page.body_len));
}

// The libvorbis encoding state, torn down in the reverse order of its setup.
struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  bool dspReady = false;

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (dspReady) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

}  // namespace

bool OggWriter::Write(const std::string& path, const float* interleaved, int64_t frames, int channels, int sampleRate,
                      float quality, std::string& error) {
  Encoder enc;
  if (vorbis_encode_init_vbr(&enc.info, channels, sampleRate, quality) != 0) {
    error =
        "the Vorbis encoder refuses " + std::to_string(channels) + " channels at " + std::to_string(sampleRate) + " Hz";
    return false;
  }
  vorbis_comment_add_tag(&enc.comment, "ENCODER", "procession-compose");
  vorbis_analysis_init(&enc.dsp, &enc.info);
  vorbis_block_init(&enc.dsp, &enc.block);
  ogg_stream_init(&enc.stream, 0x50524f43);  // a fixed serial number keeps builds byte for byte the same
  enc.dspReady = true;

  OutputFile file;
  if (!file.Open(path, error)) return false;
  bool ok = true;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&enc.stream, &header);
  ogg_stream_packetin(&enc.stream, &comments);
  ogg_stream_packetin(&enc.stream, &codebooks);
  ogg_page page;
  while (ok && ogg_stream_flush(&enc.stream, &page) != 0) ok = WritePage(file, page);

  constexpr int64_t kChunk = 4096;
  int64_t done = 0;
  bool finished = false, ended = false;
  while (ok && !finished) {
    const int64_t n = std::min(kChunk, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
      for (int64_t f = 0; f < n; ++f)
        for (int c = 0; c < channels; ++c) buffer[c][f] = interleaved[(done + f) * channels + c];
      vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
      done += n;
    } else if (!ended) {
      vorbis_analysis_wrote(&enc.dsp, 0);  // end of stream
      ended = true;
    } else {
      break;  // drained without an end-of-stream page: nothing more will come
    }
    while (ok && vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
      vorbis_analysis(&enc.block, nullptr);
      vorbis_bitrate_addblock(&enc.block);
      ogg_packet packet;
      while (ok && vorbis_bitrate_flushpacket(&enc.dsp, &packet) != 0) {
        ogg_stream_packetin(&enc.stream, &packet);
        while (ok && ogg_stream_pageout(&enc.stream, &page) != 0) {
          ok = WritePage(file, page);
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
  }
  // A failed write is kept by the file and reported here; the target is then left untouched.
  return file.Commit(error);
}

}  // namespace procession
