// Splash pictures decoded by the Windows Imaging Component, which reads
// every picture format the system knows.
#include <windows.h>
// After windows.h, which they need.
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdio>

#include "runtime/app/splash/splash.h"

namespace app {

namespace {

using Microsoft::WRL::ComPtr;

std::string Code(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(result));
  return text;
}

}  // namespace

std::optional<SplashPicture> DecodePicture(const std::filesystem::path& path, std::string& why) {
  // The result does not matter: a thread already in an apartment keeps it.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&factory));
  if (SUCCEEDED(result))
    result = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnLoad, &decoder);
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(result)) result = factory->CreateFormatConverter(&converter);
  // Premultiplied BGRA: as 32-bit values, the ARGB the splash window takes.
  if (SUCCEEDED(result))
    result =
        converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                              nullptr, 0.0, WICBitmapPaletteTypeCustom);
  UINT w = 0, h = 0;
  if (SUCCEEDED(result)) result = converter->GetSize(&w, &h);
  if (FAILED(result) || w == 0 || h == 0) {
    why = Code(result);
    return std::nullopt;
  }
  SplashPicture picture{path, static_cast<int>(w), static_cast<int>(h),
                        std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  result = converter->CopyPixels(nullptr, 4 * w, static_cast<UINT>(4 * picture.pixels.size()),
                                 reinterpret_cast<BYTE*>(picture.pixels.data()));
  if (FAILED(result)) {
    why = Code(result);
    return std::nullopt;
  }
  return picture;
}

}  // namespace app
