/*
 * Plays the feeder's blocks through one FAudio source voice that sounds through a mastering voice.
 * Open has to succeed before Start, Queued or Submit, which use the source voice without a check.
 * Finished blocks are reported back on FAudio's thread through the callback struct.
 */
#include <FAudio.h>

#include "runtime/audio/device.h"
#include "runtime/audio/output.h"

namespace audio {

const char* const Device::kName = "FAudio";

// The source voice's callback: FAudio calls it through the embedded C
// struct, which must come first.
struct Device::Voices {
  FAudioVoiceCallback callback{};
  void (*on_buffer_end)(void*) = nullptr;
  void* user = nullptr;
  FAudio* engine = nullptr;
  FAudioMasteringVoice* master = nullptr;
  FAudioSourceVoice* source = nullptr;

  // FAudio passes back only the callback struct's address, which is also the address of the Voices
  // that starts with it.
  static void OnBufferEnd(FAudioVoiceCallback* self, void*) {
    auto* voices = reinterpret_cast<Voices*>(self);
    voices->on_buffer_end(voices->user);
  }

  // Takes things down in reverse order of creation; the null checks let it undo an Open that
  // stopped halfway.
  ~Voices() {
    if (source) FAudioVoice_DestroyVoice(source);
    if (master) FAudioVoice_DestroyVoice(master);
    if (engine) FAudio_Release(engine);
  }
};

Device::~Device() {
  delete voices_;
}

bool Device::Open(void (*on_buffer_end)(void* user), void* user) {
  voices_ = new Voices();
  voices_->callback.OnBufferEnd = &Voices::OnBufferEnd;
  voices_->on_buffer_end = on_buffer_end;
  voices_->user = user;
  FAudioWaveFormatEx format{};
  format.wFormatTag = FAUDIO_FORMAT_IEEE_FLOAT;
  format.nChannels = 2;
  format.nSamplesPerSec = kOutputRate;
  format.nAvgBytesPerSec = kOutputRate * 2 * sizeof(float);
  format.nBlockAlign = 2 * sizeof(float);
  format.wBitsPerSample = 32;
  // Each call needs the object the one before it made, so the first failure ends the chain and
  // leaves the later pointers null.
  const bool opened =
      FAudioCreate(&voices_->engine, 0, FAUDIO_DEFAULT_PROCESSOR) == 0 &&
      FAudio_CreateMasteringVoice(voices_->engine, &voices_->master, 0, 0, 0, 0, nullptr) == 0 &&
      FAudio_CreateSourceVoice(voices_->engine, &voices_->source, &format, 0,
                               FAUDIO_DEFAULT_FREQ_RATIO, &voices_->callback, nullptr,
                               nullptr) == 0;
  if (!opened) {
    delete voices_;
    voices_ = nullptr;
  }
  return opened;
}

void Device::Start() {
  FAudioSourceVoice_Start(voices_->source, 0, FAUDIO_COMMIT_NOW);
}

uint32_t Device::Queued() {
  FAudioVoiceState state{};
  FAudioSourceVoice_GetState(voices_->source, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
  return state.BuffersQueued;
}

void Device::Submit(const float* block) {
  FAudioBuffer buffer{};
  // 960 frames of two 4-byte samples are 7680 bytes.
  buffer.AudioBytes = kBlockFrames * 2 * sizeof(float);
  buffer.pAudioData = reinterpret_cast<const uint8_t*>(block);
  FAudioSourceVoice_SubmitSourceBuffer(voices_->source, &buffer, nullptr);
}

}  // namespace audio
