/*
 * Turns interleaved floats into Vorbis packets, packs those into Ogg pages and appends the pages
 * to an OutputFile. The calls go Open, then Write as often as needed, then Finish, which alone
 * commits the file. All state lives in Encoder, whose ok flag turns false at the first failed page
 * and stops further encoding.
 */
#include "tools/compose/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "platform/io/output_file.h"

namespace procession {

namespace {

// libogg keeps a page's header and body in separate buffers; the body is skipped when the header
// fails.
bool WritePage(OutputFile& file, const ogg_page& page) {
  return file.Write(page.header, static_cast<size_t>(page.header_len)) &&
         file.Write(page.body, static_cast<size_t>(page.body_len));
}

}  // namespace

// The libvorbis encoding state, torn down in the reverse order of its setup, and the file it fills.
struct OggWriter::Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // Set once dsp, block and stream are initialised; the destructor must not clear them before
  // that, as when the format is refused.
  bool dspReady = false;
  int channels = 0;
  bool ok = true;
  bool finished = false;
  OutputFile file;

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

  // Encodes what the analysis buffer holds and writes every page that is complete.
  void Drain() {
    ogg_page page;
    // Samples become blocks, blocks become packets and packets become pages. A page comes out only
    // when full, so a short write may add nothing to the file yet.
    while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
      // The packet argument is null because the bitrate calls below hand out the packets.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (ok && vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ok && ogg_stream_pageout(&stream, &page) != 0) {
          ok = WritePage(file, page);
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
  }
};

OggWriter::OggWriter() = default;
OggWriter::~OggWriter() = default;

bool OggWriter::Open(const std::string& path, int channels, int sampleRate, float quality, std::string& error) {
  enc_ = std::make_unique<Encoder>();
  Encoder& enc = *enc_;
  if (vorbis_encode_init_vbr(&enc.info, channels, sampleRate, quality) != 0) {
    error =
        "the Vorbis encoder refuses " + std::to_string(channels) + " channels at " + std::to_string(sampleRate) + " Hz";
    // Without an encoder a later Write returns false and Finish reports an error.
    enc_.reset();
    return false;
  }
  enc.channels = channels;
  vorbis_comment_add_tag(&enc.comment, "ENCODER", "procession-compose");
  vorbis_analysis_init(&enc.dsp, &enc.info);
  vorbis_block_init(&enc.dsp, &enc.block);
  ogg_stream_init(&enc.stream, 0x50524f43);  // a fixed serial number keeps builds byte for byte the same
  enc.dspReady = true;

  // Opened only after the encoder has accepted the format, so a refusal does not touch the disk.
  if (!enc.file.Open(path, error)) {
    enc_.reset();
    return false;
  }
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &comments, &codebooks);
  // A Vorbis stream must begin with these three packets in this order, or a decoder cannot read
  // the audio.
  ogg_stream_packetin(&enc.stream, &header);
  ogg_stream_packetin(&enc.stream, &comments);
  ogg_stream_packetin(&enc.stream, &codebooks);
  // Flushing forces out pages that are not full, so the audio begins on a page of its own, as the
  // format requires.
  ogg_page page;
  while (enc.ok && ogg_stream_flush(&enc.stream, &page) != 0) enc.ok = WritePage(enc.file, page);
  return true;
}

bool OggWriter::Write(const float* interleaved, int64_t frames) {
  if (!enc_) return false;
  Encoder& enc = *enc_;
  constexpr int64_t kChunk = 4096;
  // 10000 frames go in as 4096, 4096 and 1808. With zero frames the loop does not run, which
  // matters because a count of 0 tells libvorbis that the stream has ended.
  for (int64_t done = 0; enc.ok && done < frames;) {
    const int64_t n = std::min(kChunk, frames - done);
    float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
    // libvorbis wants one array per channel. In stereo, with done = 4096, f = 1 and c = 1, the
    // sample comes from index 4097 * 2 + 1 = 8195.
    for (int64_t f = 0; f < n; ++f)
      for (int c = 0; c < enc.channels; ++c) buffer[c][f] = interleaved[(done + f) * enc.channels + c];
    vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
    done += n;
    enc.Drain();
  }
  return enc.ok;
}

bool OggWriter::Finish(std::string& error) {
  if (!enc_) {
    error = "the Ogg file was never opened";
    return false;
  }
  Encoder& enc = *enc_;
  vorbis_analysis_wrote(&enc.dsp, 0);  // end of stream
  // Ending the stream releases the samples still held back, and the last page comes out even if it
  // is not full.
  enc.Drain();
  // A failed write is kept by the file and reported here; the target is then left untouched.
  const bool committed = enc.file.Commit(error);
  enc_.reset();
  return committed;
}

bool OggWriter::Write(const std::string& path, const float* interleaved, int64_t frames, int channels, int sampleRate,
                      float quality, std::string& error) {
  OggWriter writer;
  if (!writer.Open(path, channels, sampleRate, quality, error)) return false;
  // The result can be ignored because Finish reports a failed write.
  writer.Write(interleaved, frames);
  return writer.Finish(error);
}

}  // namespace procession
