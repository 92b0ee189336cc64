// Host targets of guest surfaces and the cache of decoded guest textures.
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/d3d12/logic/presentation.h"
#include "runtime/gpu/d3d12/logic/targets.h"
#include "runtime/gpu/d3d12/renderer.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/decode.h"

namespace gpu {
namespace d3d12 {

// An address with no entry in stamps_ reads as 0, so a caller need not tell a missing stamp from a
// stored 0.
uint64_t D3D12Backend::StampOf(uint32_t data) const {
  const auto it = stamps_.find(data);
  return it == stamps_.end() ? 0 : it->second;
}

// Only looks up and never creates or drops a target. An entry found under the key can still have
// another size, which same_size reports: EnsureTarget then replaces the target, while BindStages
// leaves it alone.
D3D12Backend::TargetSlot D3D12Backend::FindTargetSlot(const Surface& surface, bool depth) {
  TargetSlot slot;
  slot.data = SurfaceAddress(surface.data);
  SurfaceSize(surface, slot.width, slot.height);
  slot.key = TargetKey(slot.data, depth, slot.width, slot.height, guest_width_, guest_height_);
  const auto it = targets_.find(slot.key);
  if (it != targets_.end()) {
    slot.entry = &it->second;
    slot.same_size = it->second.width == slot.width && it->second.height == slot.height;
  }
  return slot;
}

// t refers into the map, so the erase comes last, after the view index is back on the free list of
// its kind and both resources have been moved out. Pointers to this target are dead afterwards.
void D3D12Backend::DropTarget(std::unordered_map<uint64_t, Target>::iterator it) {
  Target& t = it->second;
  // The bound pointers point into targets_, so a bound target is unbound while its entry still
  // exists.
  if (&t == bound_color_ || &t == bound_depth_) Unbind();
  (t.depth ? free_dsv_ : free_rtv_).push_back(t.view);
  Release(std::move(t.resource));
  Release(std::move(t.feedback));
  targets_.erase(it);
}

// Returns the target for a surface, making and clearing one when none of the right size exists.
// The result is null for a surface without a resource, when no view index is free, or when the
// texture cannot be made. The pointer stays good while other targets are added, because an
// unordered_map does not move its elements, but ends with DropTarget.
Target* D3D12Backend::EnsureTarget(const Surface& surface, bool depth) {
  if (surface.resource == 0) return nullptr;
  TargetSlot slot = FindTargetSlot(surface, depth);
  StampUse(slot.data);
  if (slot.entry && slot.same_size) return slot.entry;
  // The old target goes first so that its view index is back on the free list read below; a change
  // of size therefore works even when every index was in use.
  if (slot.entry) DropTarget(targets_.find(slot.key));

  std::vector<uint32_t>& free = depth ? free_dsv_ : free_rtv_;
  if (free.empty()) return nullptr;
  Target t;
  t.depth = depth;
  t.width = slot.width;
  t.height = slot.height;
  t.scaled_width = Scaled(scale_, t.width);
  t.scaled_height = Scaled(scale_, t.height);
  D3D12_RESOURCE_DESC desc{};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  desc.Width = t.scaled_width;
  desc.Height = t.scaled_height;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.SampleDesc.Count = 1;
  D3D12_CLEAR_VALUE clear{};
  if (depth) {
    // Typeless, because the same memory is read through two formats: the depth-stencil view made
    // below and the R24_UNORM_X8_TYPELESS shader view that BindStages uses.
    desc.Format = DXGI_FORMAT_R24G8_TYPELESS;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    clear.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    clear.DepthStencil = {1.0f, 0};
    t.state = D3D12_RESOURCE_STATE_DEPTH_WRITE;
  } else {
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    clear.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    t.state = D3D12_RESOURCE_STATE_RENDER_TARGET;
  }
  t.resource = MakeTexture(desc, t.state, &clear);
  if (!t.resource) return nullptr;
  // Taken only once the texture exists, so a failed MakeTexture costs no view index.
  t.view = free.back();
  free.pop_back();
  if (depth) {
    D3D12_DEPTH_STENCIL_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    const D3D12_CPU_DESCRIPTOR_HANDLE h = Cpu(dsv_heap_.Get(), t.view, dsv_step_);
    device_->CreateDepthStencilView(t.resource.Get(), &view, h);
    // A new texture has no defined contents, so it is cleared at once. The values equal the clear
    // value given at creation, and the texture is already in the depth-write state a clear needs.
    list_->ClearDepthStencilView(h, D3D12_CLEAR_FLAG_DEPTH | D3D12_CLEAR_FLAG_STENCIL, 1.0f, 0, 0,
                                 nullptr);
  } else {
    const D3D12_CPU_DESCRIPTOR_HANDLE h = Cpu(rtv_heap_.Get(), t.view, rtv_step_);
    device_->CreateRenderTargetView(t.resource.Get(), nullptr, h);
    const float transparent[4] = {0, 0, 0, 0};
    list_->ClearRenderTargetView(h, transparent, 0, nullptr);
  }
  t.data = slot.data;
  t.bytes = TargetBytes(depth, t.width, t.height);
  TextureDesc described;
  // The row layout in guest memory is recorded only for a surface that can be described; otherwise
  // the target keeps its default pitch and rows.
  if (DescribeSurface(surface, described)) {
    if (depth)
      t.depth_rows = DepthRowsOf(described.format, described.pitch, t.width, t.height);
    else
      t.pitch = RowsOf(described).pitch;
  }
  return &targets_.emplace(slot.key, std::move(t)).first->second;
}

// Reports each dirty mark of the target's address once. With cpu_epoch 5 and a mark at epoch 7 it
// stores 7 and returns true; the next call finds 7 >= 7 and returns false. An address never marked
// has epoch 0 and gives false. The epoch is read before hashing, so a mark made meanwhile is still
// newer and is reported next time.
bool D3D12Backend::LatchCpuWrite(Target& target) {
  const uint64_t epoch = DirtyEpoch(target.data);
  if (target.cpu_epoch >= epoch) return false;
  target.cpu_epoch = epoch;
  target.hash = ContentHash(target.data, target.bytes);
  return true;
}

// Brings guest pixels into a colour target: they are decoded or compared on the CPU, copied to a
// temporary texture of guest size and blitted over the scaled target. Each early return comes
// before the target is touched, leaving its pixels, epoch, hash and drawn flag as they were.
void D3D12Backend::UploadTarget(Target& target, const Surface& surface) {
  TextureDesc desc;
  if (!DescribeSurface(surface, desc) || Format(desc.format).depth) return;
  std::vector<uint8_t> image;
  uint32_t pitch = 0;
  bool blend = false;
  const GuestRows rows = RowsOf(desc);
  // The difference image needs a saved copy of exactly the surface's size, so 640 by 480 needs
  // 1,228,800 bytes in target.pixels. If that is lacking, the target has been drawn to, or the
  // rows cannot be read directly, the whole surface is decoded instead.
  const bool full = target.drawn || desc.width != target.width || desc.height != target.height ||
                    target.pixels.size() != static_cast<size_t>(desc.width) * desc.height * 4 ||
                    !rows.usable;
  if (full) {
    if (!DecodeLevel(desc, 0, 0, guest::Host(desc.data), nullptr, image, pitch)) return;
  } else {
    // The product is taken in 64 bits so that a large pitch and height cannot wrap to a small
    // length and pass the check.
    if (!guest::CheckRange(desc.data, static_cast<uint64_t>(rows.pitch) * desc.height,
                           "target pixels"))
      return;
    DifferenceImage(guest::Host(desc.data), rows.pitch, desc.width, desc.height, target.pixels,
                    image);
    // The difference image has tight rows of four bytes a pixel, and only this path asks the blit
    // to blend.
    pitch = desc.width * 4;
    blend = true;
  }
  D3D12_RESOURCE_DESC td{};
  td.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  td.Width = desc.width;
  td.Height = desc.height;
  td.DepthOrArraySize = 1;
  td.MipLevels = 1;
  td.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  td.SampleDesc.Count = 1;
  ComPtr<ID3D12Resource> temporary = MakeTexture(td, D3D12_RESOURCE_STATE_COPY_DEST, nullptr);
  if (!temporary) return;
  // D3D12 wants the rows of a buffer copy at multiples of 256 bytes: a width of 100 gives 400
  // bytes, rounded up to 512, while 640 gives 2560 and stays. The area itself is aligned to 512,
  // as placed footprints require.
  const uint32_t row_pitch = (desc.width * 4 + 255) & ~255u;
  const UploadArea area = Upload(static_cast<uint64_t>(row_pitch) * desc.height, 512);
  for (uint32_t y = 0; y < desc.height; ++y) {
    std::memcpy(area.cpu + static_cast<size_t>(y) * row_pitch,
                image.data() + static_cast<size_t>(y) * pitch, desc.width * 4);
  }
  D3D12_TEXTURE_COPY_LOCATION from{};
  from.pResource = area.buffer;
  from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
  from.PlacedFootprint.Offset = area.offset;
  from.PlacedFootprint.Footprint = {DXGI_FORMAT_B8G8R8A8_UNORM, desc.width, desc.height, 1,
                                    row_pitch};
  D3D12_TEXTURE_COPY_LOCATION to{};
  to.pResource = temporary.Get();
  to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
  list_->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
  D3D12_RESOURCE_STATES temporary_state = D3D12_RESOURCE_STATE_COPY_DEST;
  Transition(temporary.Get(), temporary_state, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

  Transition(target.resource.Get(), target.state, D3D12_RESOURCE_STATE_RENDER_TARGET);
  const D3D12_CPU_DESCRIPTOR_HANDLE view = View(target);
  list_->OMSetRenderTargets(1, &view, FALSE, nullptr);
  Unbind();
  // The viewport has the scaled size and the source the guest size, so the blit does the
  // enlarging.
  FullTarget(target.scaled_width, target.scaled_height);
  const float whole[4] = {0, 0, 1, 1};
  BlitWith(temporary.Get(), DXGI_FORMAT_B8G8R8A8_UNORM, whole,
           {false, true, 1, 1.0f / target.scale, target.format, blend});
  // The list still holds the copy and the blit that read this texture, so it is handed to Release
  // instead of being freed at the end of the scope.
  Release(std::move(temporary));
  // With the epoch recorded here as well, a later LatchCpuWrite reports only marks newer than this
  // one. Clearing drawn lets the next upload use the difference image if the saved pixels fit.
  target.cpu_epoch = DirtyEpoch(target.data);
  target.hash = ContentHash(target.data, target.bytes);
  target.drawn = false;
}

// Fills resource, view and shader info for each stage, from a target when the texture's key names
// one and otherwise from the texture cache. It records uploads and transitions into the list, so
// it has to run before the draw that uses the result.
void D3D12Backend::BindStages(const State& state, DrawTextures& out) {
  // Copied before the loop, since an upload for one stage calls Unbind while later stages must
  // still be compared with the targets of this draw.
  const Target* draw_color = bound_color_;
  const Target* draw_depth = bound_depth_;
  for (unsigned s = 0; s < kStages; ++s) {
    out.info[s] = {};
    D3D12_SHADER_RESOURCE_VIEW_DESC& view = out.views[s];
    view = {};
    // A null resource still needs a view with a valid format and dimension, so a stage that leaves
    // the loop early keeps this one.
    view.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D.MipLevels = 1;
    out.resources[s] = nullptr;
    out.is_target[s] = false;
    out.stage_scale[s] = 1.0f;
    out.spread[s] = 0;
    TextureDesc desc;
    if (state.textures[s] == 0 || !Describe(state.textures[s], desc)) continue;
    const FormatInfo& format = Format(desc.format);
    out.info[s].kind = desc.cube        ? TexInfo::kCube
                       : desc.depth < 2 ? TexInfo::k2D
                                        : TexInfo::kVolume;
    out.info[s].linear = desc.linear ? 1 : 0;

    // Render to texture: the stage samples a target.
    const uint64_t key =
        TargetKey(desc.data, format.depth, desc.width, desc.height, guest_width_, guest_height_);
    const auto found = targets_.find(key);
    // Targets are plain 2D images; a cube, volume or compressed texture whose key happens to match
    // is taken from the cache instead.
    if (found != targets_.end() && !desc.cube && desc.depth == 1 && !format.compressed) {
      Target& t = found->second;
      // The bound depth target cannot be written as depth and read by a shader in these states at
      // once, so the stage keeps its null resource.
      if (&t == draw_depth) continue;
      out.is_target[s] = true;
      if (!t.depth && LatchCpuWrite(t)) {
        Surface surface{state.textures[s], guest::Read32(state.textures[s] + 4),
                        guest::Read32(state.textures[s] + 12),
                        guest::Read32(state.textures[s] + 16)};
        UploadTarget(t, surface);
      }
      out.info[s].kind = TexInfo::k2D;
      if (state.render_target.resource != 0) {
        TargetSlot current = FindTargetSlot(state.render_target, false);
        if (current.entry && current.same_size) {
          StampUse(current.data);
          if (current.entry != &t && !t.depth) {
            // Host texels per guest texel across the width. A 640 wide target held at 1280 gives
            // 2; drawn into a 320 wide target, the stage gets a spread of 2. An unscaled target
            // gives 1 and stays below the threshold, as does the flag.
            const float ratio = static_cast<float>(t.scaled_width) /
                                (static_cast<float>(t.width) * out.stage_scale[s]);
            if (ratio > 1.01f &&
                (current.entry->width < t.width || current.entry->height < t.height)) {
              out.spread[s] = ratio;
              out.info[s].flags |= TexInfo::kSpread;
            }
          }
        }
      }
      view.Format = t.depth ? DXGI_FORMAT_R24_UNORM_X8_TYPELESS : t.format;
      if (&t == draw_color) {
        // A resource cannot be render target and shader input at the same time, so the stage reads
        // what Feedback supplies instead of the target itself.
        out.resources[s] = Feedback(t);
      } else {
        Transition(t.resource.Get(), t.state, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        if (t.depth) out.info[s].compare = desc.format == 0x2C || desc.format == 0x30 ? 2 : 1;
        out.resources[s] = t.resource.Get();
      }
      continue;
    }

    // The texture cache.
    const PaletteRead palette = ReadPalette(desc, state.palettes[s]);
    // A new key creates an empty entry here; having no resource, it fails the test for sameness
    // and is built below.
    Tex& tex = textures_[palette.key];
    const uint32_t size = TotalSize(desc);
    const bool same = tex.resource && tex.desc.format == desc.format &&
                      tex.desc.width == desc.width && tex.desc.height == desc.height &&
                      tex.desc.depth == desc.depth && tex.desc.levels == desc.levels &&
                      tex.desc.pitch == desc.pitch && tex.desc.cube == desc.cube;
    bool upload = false;
    uint64_t change = 0;
    // The stamp is one above presents_ so that it differs from 0 even before the first present.
    // Contents, dirty epoch and palette are mixed into one value, so a change in one of them alone
    // changes it, and a fresh mark causes an upload even if the bytes are equal.
    auto validate = [&] {
      tex.stamp = presents_ + 1;
      tex.palette_hash = palette.hash;
      change = ContentHash(desc.data, size) ^ DirtyEpoch(desc.data) ^ palette.hash;
    };
    if (same) {
      // Hashing a whole texture is costly, so it is done once per present unless the palette
      // differs from the last one seen.
      if (tex.stamp != presents_ + 1 || tex.palette_hash != palette.hash) {
        validate();
        if (change != tex.hash) {
          upload = true;
          // Cached textures rest in the shader-resource state between calls, which is why the
          // state is a local here and not a field of the entry.
          D3D12_RESOURCE_STATES st = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
          Transition(tex.resource.Get(), st, D3D12_RESOURCE_STATE_COPY_DEST);
        }
      }
    } else {
      Release(std::move(tex.resource));
      tex = Tex{};
      tex.desc = desc;
      const TextureShape shape = HostTextureShape(desc);
      tex.format = static_cast<DXGI_FORMAT>(shape.format);
      tex.mips = shape.mips;
      D3D12_RESOURCE_DESC rd{};
      rd.Dimension =
          desc.depth >= 2 ? D3D12_RESOURCE_DIMENSION_TEXTURE3D : D3D12_RESOURCE_DIMENSION_TEXTURE2D;
      rd.Width = shape.width;
      rd.Height = shape.height;
      rd.DepthOrArraySize = static_cast<UINT16>(desc.cube ? 6 : desc.depth);
      rd.MipLevels = static_cast<UINT16>(shape.mips);
      rd.Format = tex.format;
      rd.SampleDesc.Count = 1;
      tex.resource = MakeTexture(rd, D3D12_RESOURCE_STATE_COPY_DEST, nullptr);
      if (!tex.resource) {
        // The entry is removed so that no description without a resource stays behind; tex must
        // not be used after this. The stage keeps its null resource, and a later draw tries again.
        textures_.erase(palette.key);
        continue;
      }
      validate();
      upload = true;
    }
    if (upload) {
      tex.hash = change;
      const uint32_t faces = desc.cube ? 6 : 1;
      std::vector<uint8_t> decoded;
      const D3D12_RESOURCE_DESC rd = tex.resource->GetDesc();
      for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t l = 0; l < tex.mips; ++l) {
          uint32_t pitch = 0;
          if (!DecodeLevel(desc, l, f, guest::Host(desc.data),
                           palette.used ? palette.words : nullptr, decoded, pitch) ||
              pitch == 0) {
            // A level that does not decode is skipped and the others are still copied. The test of
            // pitch also guards the division below.
            continue;
          }
          // Subresources run through all levels of one face before the next: with 4 levels, level
          // 1 of face 2 is 1 + 2 * 4 = 9.
          const uint32_t sub = l + f * tex.mips;
          D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp;
          UINT rows = 0;
          UINT64 row_size = 0, total = 0;
          device_->GetCopyableFootprints(&rd, sub, 1, 0, &fp, &rows, &row_size, &total);
          const UploadArea area = Upload(total, 512);
          const uint32_t slices = fp.Footprint.Depth;
          // Decoded rows in each slice: 2048 bytes at a pitch of 64 over 4 slices give 8. This can
          // differ from the rows the footprint asks for.
          const size_t n = decoded.size() / pitch / std::max(1u, slices);
          for (uint32_t z = 0; z < slices; ++z) {
            for (uint32_t y = 0; y < rows; ++y) {
              uint8_t* dst = area.cpu + static_cast<size_t>(fp.Footprint.RowPitch) *
                                            (y + static_cast<size_t>(z) * rows);
              if (y < n) {
                std::memcpy(dst, decoded.data() + (z * n + y) * pitch,
                            std::min<size_t>(row_size, pitch));
              } else {
                // Upload memory may hold older data, so rows the decoder did not supply are
                // zeroed: with 6 decoded rows and 8 wanted, rows 6 and 7.
                std::memset(dst, 0, row_size);
              }
            }
          }
          D3D12_TEXTURE_COPY_LOCATION from{};
          from.pResource = area.buffer;
          from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
          from.PlacedFootprint = fp;
          // The footprint was computed from offset 0, so the place of this area in the upload
          // buffer is filled in here.
          from.PlacedFootprint.Offset = area.offset;
          D3D12_TEXTURE_COPY_LOCATION to{};
          to.pResource = tex.resource.Get();
          to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
          to.SubresourceIndex = sub;
          list_->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        }
      }
      D3D12_RESOURCE_STATES st = D3D12_RESOURCE_STATE_COPY_DEST;
      Transition(tex.resource.Get(), st, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
    view.Format = tex.format;
    if (desc.cube) {
      view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
      view.TextureCube.MipLevels = tex.mips;
    } else if (desc.depth > 1) {
      view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
      view.Texture3D.MipLevels = tex.mips;
    } else {
      view.Texture2D.MipLevels = tex.mips;
    }
    if (format.depth) out.info[s].compare = desc.format == 0x2C || desc.format == 0x30 ? 2 : 1;
    out.resources[s] = tex.resource.Get();
  }
}

}  // namespace d3d12
}  // namespace gpu
