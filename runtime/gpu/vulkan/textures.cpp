// Each draw's four texture stages: a guest render target sampled directly (or
// through a copy when the draw renders into it), or a texture decoded from
// guest memory and uploaded again only when the guest may have changed it.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/backend/rows_at_pitch.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/shaders/hash.h"
#include "runtime/gpu/texture/decode.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/kernel/memory.h"

namespace gpu::vulkan {
namespace {

constexpr uint32_t kWholeHashLimit = 0x10000;
constexpr unsigned kSamples = 64;
constexpr unsigned kTsAddressU = 0, kTsAddressV = 1, kTsAddressW = 2, kTsMagFilter = 3,
                   kTsMinFilter = 4;

VkFormat TextureFormat(unsigned code) {
  switch (Format(code).kind) {
    case kKindDxt1:
      return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case kKindDxt3:
      return VK_FORMAT_BC2_UNORM_BLOCK;
    case kKindDxt5:
      return VK_FORMAT_BC3_UNORM_BLOCK;
    case kKindDepth:
      return VK_FORMAT_R32_SFLOAT;
    default:
      return VK_FORMAT_B8G8R8A8_UNORM;
  }
}

// The image a guest texture becomes, of the kind its shader declares: six
// layers of a cube-compatible image for a cube (faces +X, -X, +Y, -Y, +Z, -Z
// in the guest's face order), a 3D image for a volume, else 2D.
ImageShape TextureShapeOf(const TextureDesc& desc) {
  ImageShape shape;
  shape.width = desc.width;
  shape.height = desc.height;
  if (desc.cube) {
    shape.view = VK_IMAGE_VIEW_TYPE_CUBE;
    shape.flags = VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    shape.layers = 6;
  } else if (desc.depth >= 2) {
    shape.type = VK_IMAGE_TYPE_3D;
    shape.view = VK_IMAGE_VIEW_TYPE_3D;
    shape.depth = desc.depth;
  }
  return shape;
}

// Level 0 of one face as the copy into the image reads it: `rows` rows of
// `row_bytes` per slice, slice after slice, from the decoder's rows of
// `pitch` bytes (its slices one after another). Rows or bytes the decoder
// did not produce are zero.
void PackFace(const std::vector<uint8_t>& decoded, uint32_t pitch, uint32_t row_bytes,
              uint32_t rows, uint32_t slices, uint8_t* out) {
  const uint64_t bytes = uint64_t{row_bytes} * rows * slices;
  if (pitch == row_bytes && decoded.size() == bytes) {
    std::memcpy(out, decoded.data(), bytes);
    return;
  }
  std::memset(out, 0, bytes);
  const uint32_t decoded_rows = static_cast<uint32_t>(decoded.size() / pitch / slices);
  const uint32_t n = std::min(decoded_rows, rows);
  for (uint32_t z = 0; z < slices; ++z)
    CopyRowsAtPitch(out + uint64_t{z} * rows * row_bytes, row_bytes,
                    decoded.data() + uint64_t{z} * decoded_rows * pitch, pitch,
                    std::min(pitch, row_bytes), n);
}

}  // namespace

uint64_t ContentHash(const uint8_t* data, uint32_t n) {
  uint64_t h = Hash(&n, 4, kHashSeed);
  if (n <= kWholeHashLimit) return Hash(data, n, h);
  // Big textures are sampled at 64 places; the dirty epoch catches writes
  // that the samples miss.
  const uint32_t step = (n - kSamples) / (kSamples - 1);
  for (unsigned k = 0; k < kSamples; ++k) h = Hash(data + k * step, kSamples, h);
  return h;
}

const Texture* VulkanBackend::FindTexture(uint32_t data, uint32_t palette_data) const {
  const auto it = textures_.find(static_cast<uint64_t>(palette_data) << 32 | data);
  return it == textures_.end() ? nullptr : &it->second;
}

StageBinding VulkanBackend::BindStage(unsigned stage, const State& state, Target* color) {
  StageBinding b{StandInView(TexInfo::kNone), default_sampler_, {}, false};
  const auto& ts = state.texture_states[stage];
  const uint32_t t = state.textures[stage];
  TextureDesc desc;
  desc.width = desc.height = desc.depth = desc.levels = 1;
  const bool described = t != 0 && Describe(t, desc);
  // Only a volume is addressed along a third axis, by its own state; the
  // other kinds keep W as U, so their samplers stay shared.
  const bool volume = described && !desc.cube && desc.depth >= 2;
  b.sampler = GetOrCreateSampler(ts[kTsAddressU], ts[kTsAddressV],
                                 volume ? ts[kTsAddressW] : ts[kTsAddressU], ts[kTsMagFilter],
                                 ts[kTsMinFilter]);
  if (!described) return b;
  b.info.kind = desc.cube ? TexInfo::kCube : volume ? TexInfo::kVolume : TexInfo::k2D;
  b.info.linear = desc.linear;
  // Until a texture of its own is bound, the stage reads a white one of the
  // kind its shader declares.
  b.view = StandInView(b.info.kind);

  const auto rt = targets_.find(desc.data);
  if (rt != targets_.end() && rt->second.image && !desc.cube && desc.depth == 1 &&
      !Format(desc.format).compressed) {
    Target& target = rt->second;
    b.must_rebind = true;
    if (&target == color) {
      CopyOwnTarget(target);
      if (target.copy_view) b.view = target.copy_view;
      return b;
    }
    if (target.layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) {
      EndRenderPass();
      Transition(commands_[frame_], target.image, target.layout,
                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);
      target.layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    }
    b.view = target.view;
    return b;
  }
  if (desc.data == 0) return b;

  uint32_t palette_address = 0;
  uint64_t palette_hash = 0;
  uint32_t palette[256] = {};
  const uint32_t p = state.palettes[stage];
  if (desc.format == kFormatP8 && p != 0 && guest::Fits(p, 8)) {
    const uint32_t common = guest::Read32(p);
    const uint32_t entries = 256u >> (common >> 30);
    palette_address = mem::VirtualFromPhysical(guest::Read32(p + 4));
    if (guest::Fits(palette_address, 4ull * entries)) {
      std::memcpy(palette, guest::Host(palette_address), 4 * entries);
      palette_hash = Hash(palette, sizeof palette, kHashSeed);
    } else {
      palette_address = 0;
    }
  }
  b.must_rebind = palette_address != 0;
  if (VkImageView view = UploadTexture(static_cast<uint64_t>(palette_address) << 32 | desc.data,
                                       desc, palette_address, palette, palette_hash))
    b.view = view;
  else
    b.must_rebind = true;
  return b;
}

VkImageView VulkanBackend::UploadTexture(uint64_t key, const TextureDesc& desc,
                                         uint32_t palette_address, const uint32_t* palette,
                                         uint64_t palette_hash) {
  if (desc.cube && desc.width != desc.height) {
    // A cube's faces are square; any other header cannot be a cube image.
    static std::atomic<uint32_t> s_logged{0};
    if (logx::FirstFew(s_logged, 4))
      logx::Write(logx::kInfo, "vulkan: cube texture %08X of %ux%u faces refused", desc.data,
                  desc.width, desc.height);
    return VK_NULL_HANDLE;
  }
  const VkFormat format = TextureFormat(desc.format);
  const ImageShape shape = TextureShapeOf(desc);
  auto it = textures_.find(key);
  // Reuse needs the same shape and the same format: a texture whose format
  // or kind changed at the same address needs another image and other texels.
  const bool reusable = it != textures_.end() && it->second.image &&
                        it->second.width == desc.width && it->second.height == desc.height &&
                        it->second.depth == shape.depth && it->second.cube == desc.cube &&
                        it->second.format == format && it->second.guest_format == desc.format;
  if (reusable && it->second.last_validated == present_number_ &&
      it->second.palette_hash == palette_hash)
    return it->second.view;

  const uint32_t n = TotalSize(desc);
  if (!guest::Fits(desc.data, n)) return VK_NULL_HANDLE;
  ++counters_.texture_hashes;
  const uint64_t content =
      DirtyEpoch(desc.data) ^ ContentHash(guest::Host(desc.data), n) ^ palette_hash;
  if (reusable && it->second.content_key == content && it->second.palette_hash == palette_hash) {
    it->second.last_validated = present_number_;
    return it->second.view;
  }
  // Level 0 of every face (six for a cube, one otherwise, every slice of a
  // volume), packed face after face as the copies read them.
  const FormatInfo& info = Format(desc.format);
  const uint32_t block = info.compressed ? 4 : 1;
  const uint32_t texel_bytes = info.compressed ? info.bits : 4;
  const uint32_t row_bytes = (desc.width + block - 1) / block * texel_bytes;
  const uint32_t rows = (desc.height + block - 1) / block;
  const uint64_t face_bytes = uint64_t{row_bytes} * rows * shape.depth;
  const uint64_t offset = Allocate(face_bytes * shape.layers, 256);
  if (offset == kNoRoom) return VK_NULL_HANDLE;
  for (uint32_t face = 0; face < shape.layers; ++face) {
    unsigned pitch = 0;
    if (!DecodeLevel(desc, 0, face, guest::Host(desc.data), palette_address ? palette : nullptr,
                     decoded_, pitch) ||
        decoded_.empty() || pitch == 0)
      return VK_NULL_HANDLE;
    PackFace(decoded_, pitch, row_bytes, rows, shape.depth,
             dynamic_mapped_ + offset + face * face_bytes);
  }
  if (!reusable) {
    if (it != textures_.end()) {
      ForgetView(it->second.view);
      Retire(it->second.image, it->second.memory, it->second.view);
      textures_.erase(it);
    }
    Texture fresh;
    if (!CreateImage(format, shape, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                     VK_IMAGE_ASPECT_COLOR_BIT, fresh.image, fresh.memory, &fresh.view))
      return VK_NULL_HANDLE;
    fresh.width = desc.width;
    fresh.height = desc.height;
    fresh.depth = shape.depth;
    fresh.cube = desc.cube;
    fresh.format = format;
    fresh.guest_format = desc.format;
    it = textures_.emplace(key, fresh).first;
  }
  Texture& tex = it->second;
  tex.content_key = content;
  tex.palette_hash = palette_hash;
  tex.last_validated = present_number_;
  EndRenderPass();
  VkCommandBuffer cmd = commands_[frame_];
  Transition(cmd, tex.image, tex.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_IMAGE_ASPECT_COLOR_BIT);
  VkBufferImageCopy copies[6]{};
  for (uint32_t face = 0; face < shape.layers; ++face) {
    VkBufferImageCopy& copy = copies[face];
    copy.bufferOffset = offset + face * face_bytes;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, face, 1};
    copy.imageExtent = {desc.width, desc.height, shape.depth};
  }
  vkCmdCopyBufferToImage(cmd, dynamic_, tex.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         shape.layers, copies);
  Transition(cmd, tex.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);
  tex.layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  ++counters_.texture_uploads;
  return tex.view;
}

VkSampler VulkanBackend::GetOrCreateSampler(uint32_t u, uint32_t v, uint32_t w, uint32_t mag,
                                            uint32_t min) {
  const uint32_t key = (w & 7) << 8 | (mag > 1) << 7 | (min > 1) << 6 | (v & 7) << 3 | (u & 7);
  if (key == last_sampler_key_ && last_sampler_) return last_sampler_;
  if (auto it = samplers_.find(key); it != samplers_.end()) {
    last_sampler_key_ = key;
    last_sampler_ = it->second;
    return it->second;
  }
  auto mode = [this](uint32_t guest) {
    const uint32_t m = guest - 1;  // 0 wraps above 4
    if (m > 4) return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    if (m == 4 && !mirror_clamp_) return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    return static_cast<VkSamplerAddressMode>(m);
  };
  VkSamplerCreateInfo s{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  s.magFilter = mag > 1 ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  s.minFilter = min > 1 ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  s.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  s.addressModeU = mode(u & 7);
  s.addressModeV = mode(v & 7);
  s.addressModeW = mode(w & 7);
  s.maxLod = 1000.0f;
  s.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  VkSampler sampler;
  if (vkCreateSampler(device_, &s, nullptr, &sampler) != VK_SUCCESS) return default_sampler_;
  samplers_.emplace(key, sampler);
  last_sampler_key_ = key;
  last_sampler_ = sampler;
  return sampler;
}

}  // namespace gpu::vulkan
