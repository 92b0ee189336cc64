// Dear ImGui's Direct3D 12 back end loads D3D12SerializeRootSignature by
// name through the pointer type PFN_D3D12_SERIALIZE_ROOT_SIGNATURE, which the
// Windows SDK declares and MinGW-w64's d3d12.h does not. Included ahead of
// that back end's source only.
#pragma once

#include <d3d12.h>

typedef HRESULT(WINAPI* PFN_D3D12_SERIALIZE_ROOT_SIGNATURE)(
    const D3D12_ROOT_SIGNATURE_DESC* root_signature_desc, D3D_ROOT_SIGNATURE_VERSION version,
    ID3DBlob** blob, ID3DBlob** error_blob);
