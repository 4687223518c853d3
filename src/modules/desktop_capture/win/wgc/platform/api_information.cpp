/*
 * Asks ApiInformation about a contract version or a property, fetching the activation factory
 * afresh for each question and passing the names as HString objects that are deleted on return.
 * Activation, string creation and the query itself can each throw, and both functions turn that
 * into false, so no exception gets out.
 */
#include "api_information.h"

#include "activation_factory.h"
#include "hresult_error.h"
#include "winrt_string.h"
#include "winrt_abi.h"

namespace wgc {
namespace {

ComPtr<abi::IApiInformationStatics> ApiInformationStatics() {
    return GetActivationFactory<abi::IApiInformationStatics>(L"Windows.Foundation.Metadata.ApiInformation");
}

}  // namespace

bool IsApiContractPresent(const wchar_t* contractName, unsigned short majorVersion) noexcept {
    try {
        auto statics = ApiInformationStatics();
        const HString contract(contractName);
        boolean present = 0;
        // A later major version counts too: a system at contract 10 answers true when asked for 8.
        ThrowIfFailed(statics->IsApiContractPresentByMajor(contract.get(), majorVersion, &present));
        return present != 0;
    } catch (...) {
        return false;
    }
}

bool IsApiPropertyPresent(const wchar_t* typeName, const wchar_t* propertyName) noexcept {
    try {
        auto statics = ApiInformationStatics();
        const HString type(typeName);
        const HString property(propertyName);
        boolean present = 0;
        ThrowIfFailed(statics->IsPropertyPresent(type.get(), property.get(), &present));
        return present != 0;
    } catch (...) {
        return false;
    }
}

}  // namespace wgc
