/*
 * Plays the feeder's blocks through one XAudio2 source voice, after checking through COM that an
 * output device exists. Open has to succeed before Start, Queued or Submit, which use the source
 * voice without a check. Finished blocks are reported on XAudio2's thread through the Voices
 * object, which is itself the registered callback.
 */
#include <windows.h>
// These need windows.h first.
#include <mmdeviceapi.h>
#include <wrl/client.h>
#include <xaudio2.h>

#include "runtime/audio/device.h"
#include "runtime/audio/output.h"

namespace audio {

const char* const Device::kName = "XAudio2";

struct Device::Voices : IXAudio2VoiceCallback {
  void (*on_buffer_end)(void*) = nullptr;
  void* user = nullptr;
  // True when this object's CoInitializeEx succeeded and so has to be balanced by one
  // CoUninitialize.
  bool com = false;
  IXAudio2* engine = nullptr;
  IXAudio2MasteringVoice* master = nullptr;
  IXAudio2SourceVoice* source = nullptr;

  // Of the callback methods only this one acts; the interface is abstract, so the others need
  // empty bodies.
  void STDMETHODCALLTYPE OnBufferEnd(void*) override { on_buffer_end(user); }
  void STDMETHODCALLTYPE OnVoiceProcessingPassStart(UINT32) override {}
  void STDMETHODCALLTYPE OnVoiceProcessingPassEnd() override {}
  void STDMETHODCALLTYPE OnStreamEnd() override {}
  void STDMETHODCALLTYPE OnBufferStart(void*) override {}
  void STDMETHODCALLTYPE OnLoopEnd(void*) override {}
  void STDMETHODCALLTYPE OnVoiceError(void*, HRESULT) override {}

  // Runs in reverse order of creation: the source voice plays into the mastering voice, both
  // belong to the engine, and COM has to outlast the engine. The null checks let it undo an Open
  // that stopped halfway.
  virtual ~Voices() {
    if (source) source->DestroyVoice();
    if (master) master->DestroyVoice();
    if (engine) engine->Release();
    if (com) CoUninitialize();
  }
};

namespace {

// Whether the system has a device to play sound on. Asked first: wine's
// XAudio2 crashes making a mastering voice on a system with none.
bool HasSoundDevice() {
  // Creating the enumerator needs COM, so Open initialises it before asking.
  Microsoft::WRL::ComPtr<IMMDeviceEnumerator> devices;
  Microsoft::WRL::ComPtr<IMMDevice> device;
  return SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&devices))) &&
         SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device));
}

}  // namespace

Device::~Device() {
  delete voices_;
}

bool Device::Open(void (*on_buffer_end)(void* user), void* user) {
  voices_ = new Voices();
  voices_->on_buffer_end = on_buffer_end;
  voices_->user = user;
  // The engine is a COM object, made on the feeder thread that uses it.
  voices_->com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  format.nChannels = 2;
  format.nSamplesPerSec = kOutputRate;
  format.nAvgBytesPerSec = kOutputRate * 2 * sizeof(float);
  format.nBlockAlign = 2 * sizeof(float);
  format.wBitsPerSample = 32;
  // The chain stops at the first failure, so no engine is made when there is no sound device, and
  // pointers not reached stay null for the destructor.
  const bool opened = HasSoundDevice() &&
                      SUCCEEDED(XAudio2Create(&voices_->engine, 0, XAUDIO2_DEFAULT_PROCESSOR)) &&
                      SUCCEEDED(voices_->engine->CreateMasteringVoice(&voices_->master)) &&
                      SUCCEEDED(voices_->engine->CreateSourceVoice(
                          &voices_->source, &format, 0, XAUDIO2_DEFAULT_FREQ_RATIO, voices_));
  if (!opened) {
    delete voices_;
    voices_ = nullptr;
  }
  return opened;
}

void Device::Start() {
  voices_->source->Start(0, XAUDIO2_COMMIT_NOW);
}

uint32_t Device::Queued() {
  XAUDIO2_VOICE_STATE state{};
  voices_->source->GetState(&state, XAUDIO2_VOICE_NOSAMPLESPLAYED);
  return state.BuffersQueued;
}

void Device::Submit(const float* block) {
  XAUDIO2_BUFFER buffer{};
  // 960 frames of two 4-byte samples are 7680 bytes.
  buffer.AudioBytes = kBlockFrames * 2 * sizeof(float);
  buffer.pAudioData = reinterpret_cast<const BYTE*>(block);
  voices_->source->SubmitSourceBuffer(&buffer);
}

}  // namespace audio
