// A d3dcompiler_47.dll for test runs under wine only: D3DCompile over the
// HLSL compiler of the vkd3d shader library (linked in statically), which
// knows more of the language than the one wine 8 ships. The program loads
// it in place of wine's when it lies beside tarnwick.exe and
// WINEDLLOVERRIDES has "d3dcompiler_47=n". A player's program never sees
// it: Windows has its own d3dcompiler_47.dll.
//
// With D3DCOMPILER_TEST_LOG=<file> every compile appends one line to that
// file: "<hash of the text> <target> <entry> ok" or "... failed: <first
// message line>", so a run can count the shader texts it made and how many
// compiled.
#define COBJMACROS
#include <d3dcompiler.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "vkd3d_shader.h"

// The debug-environment variable the shader library reads its trace switch
// from.
const char* const vkd3d_dbg_env_name = "VKD3D_SHADER_DEBUG";

// A blob: one allocation holding the object and its bytes.
typedef struct {
  ID3DBlob iface;
  LONG refs;
  SIZE_T size;
  unsigned char bytes[];
} Blob;

static Blob* BlobOf(ID3DBlob* iface) {
  return (Blob*)iface;
}

static HRESULT STDMETHODCALLTYPE BlobQueryInterface(ID3DBlob* iface, REFIID riid, void** out) {
  if (IsEqualGUID(riid, &IID_IUnknown) || IsEqualGUID(riid, &IID_ID3D10Blob)) {
    ID3D10Blob_AddRef(iface);
    *out = iface;
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE BlobAddRef(ID3DBlob* iface) {
  return (ULONG)InterlockedIncrement(&BlobOf(iface)->refs);
}

static ULONG STDMETHODCALLTYPE BlobRelease(ID3DBlob* iface) {
  const LONG left = InterlockedDecrement(&BlobOf(iface)->refs);
  if (left == 0) free(BlobOf(iface));
  return (ULONG)left;
}

static void* STDMETHODCALLTYPE BlobGetBufferPointer(ID3DBlob* iface) {
  return BlobOf(iface)->bytes;
}

static SIZE_T STDMETHODCALLTYPE BlobGetBufferSize(ID3DBlob* iface) {
  return BlobOf(iface)->size;
}

static ID3D10BlobVtbl s_blob_vtbl = {BlobQueryInterface, BlobAddRef, BlobRelease,
                                     BlobGetBufferPointer, BlobGetBufferSize};

HRESULT WINAPI D3DCreateBlob(SIZE_T size, ID3DBlob** out) {
  if (!out) return E_INVALIDARG;
  Blob* blob = calloc(1, sizeof(Blob) + size);
  if (!blob) return E_OUTOFMEMORY;
  blob->iface.lpVtbl = &s_blob_vtbl;
  blob->refs = 1;
  blob->size = size;
  *out = &blob->iface;
  return S_OK;
}

// A blob holding `size` bytes of `data` (a text gets its terminating zero).
static HRESULT BlobWith(const void* data, size_t size, int text, ID3DBlob** out) {
  const HRESULT hr = D3DCreateBlob(size + (text ? 1 : 0), out);
  if (SUCCEEDED(hr) && size) memcpy(BlobOf(*out)->bytes, data, size);
  return hr;
}

static unsigned long long Fnv1a(const void* data, size_t size) {
  const unsigned char* p = data;
  unsigned long long h = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

static void LogCompile(const void* data, size_t size, const char* target, const char* entry, int ok,
                       const char* messages) {
  const char* path = getenv("D3DCOMPILER_TEST_LOG");
  if (!path || !*path) return;
  FILE* f = fopen(path, "ab");
  if (!f) return;
  fprintf(f, "%016llx %s %s %s", Fnv1a(data, size), target ? target : "-", entry ? entry : "-",
          ok ? "ok" : "failed");
  if (!ok && messages) {
    const size_t line = strcspn(messages, "\r\n");
    fprintf(f, ": %.*s", (int)line, messages);
  }
  fputc('\n', f);
  fclose(f);
}

HRESULT WINAPI D3DCompile(const void* data, SIZE_T data_size, const char* filename,
                          const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                          const char* entrypoint, const char* target, UINT sflags, UINT eflags,
                          ID3DBlob** shader, ID3DBlob** error_messages) {
  (void)include;
  (void)eflags;
  if (shader) *shader = NULL;
  if (error_messages) *error_messages = NULL;
  if (!data || !target || !shader) return E_INVALIDARG;

  // The defines, up to the list's empty end.
  unsigned int macro_count = 0;
  while (defines && defines[macro_count].Name) ++macro_count;
  struct vkd3d_shader_macro* macros = NULL;
  if (macro_count) {
    macros = calloc(macro_count, sizeof(*macros));
    if (!macros) return E_OUTOFMEMORY;
    for (unsigned int i = 0; i < macro_count; ++i) {
      macros[i].name = defines[i].Name;
      macros[i].value = defines[i].Definition ? defines[i].Definition : "";
    }
  }
  struct vkd3d_shader_preprocess_info preprocess = {
      .type = VKD3D_SHADER_STRUCTURE_TYPE_PREPROCESS_INFO,
      .macros = macros,
      .macro_count = macro_count,
  };
  struct vkd3d_shader_hlsl_source_info hlsl = {
      .type = VKD3D_SHADER_STRUCTURE_TYPE_HLSL_SOURCE_INFO,
      .next = &preprocess,
      .entry_point = entrypoint,
      .profile = target,
  };
  struct vkd3d_shader_compile_option options[1];
  unsigned int option_count = 0;
  if (sflags & (D3DCOMPILE_PACK_MATRIX_ROW_MAJOR | D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR)) {
    options[option_count].name = VKD3D_SHADER_COMPILE_OPTION_PACK_MATRIX_ORDER;
    options[option_count++].value = (sflags & D3DCOMPILE_PACK_MATRIX_ROW_MAJOR)
                                        ? VKD3D_SHADER_COMPILE_OPTION_PACK_MATRIX_ROW_MAJOR
                                        : VKD3D_SHADER_COMPILE_OPTION_PACK_MATRIX_COLUMN_MAJOR;
  }
  struct vkd3d_shader_compile_info info = {
      .type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO,
      .next = &hlsl,
      .source = {data, data_size},
      .source_type = VKD3D_SHADER_SOURCE_HLSL,
      .target_type = VKD3D_SHADER_TARGET_DXBC_TPF,
      .options = options,
      .option_count = option_count,
      .log_level = VKD3D_SHADER_LOG_WARNING,
      .source_name = filename,
  };
  struct vkd3d_shader_code code = {0};
  char* messages = NULL;
  const int result = vkd3d_shader_compile(&info, &code, &messages);
  free(macros);
  LogCompile(data, data_size, target, entrypoint, result >= 0, messages);

  HRESULT hr = result >= 0 ? S_OK : E_FAIL;
  if (messages && *messages && error_messages)
    BlobWith(messages, strlen(messages), 1, error_messages);
  if (result >= 0) {
    const HRESULT made = BlobWith(code.code, code.size, 0, shader);
    if (FAILED(made)) hr = made;
  }
  vkd3d_shader_free_messages(messages);
  vkd3d_shader_free_shader_code(&code);
  return hr;
}
