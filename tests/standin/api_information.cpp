// Windows.Foundation.Metadata.ApiInformation as the controls configure it.
#include "activation_factories.h"
#include "object_base.h"
#include "winrt_abi.h"
#include "winrt_strings.h"

namespace wgc::standin {
namespace {

constexpr std::wstring_view kUniversalContract = L"Windows.Foundation.UniversalApiContract";
constexpr std::wstring_view kCaptureSessionType = L"Windows.Graphics.Capture.GraphicsCaptureSession";
constexpr std::wstring_view kCursorProperty = L"IsCursorCaptureEnabled";

// The UTF-8 form serves only as the detail text given to Call; the comparisons below use the wide
// text.
std::string Text(HSTRING string) {
    const std::wstring_view text = StringText(string);
    return Utf8(text.data(), text.size());
}

// Answers two questions, whether a property and whether a contract version is present. The other
// queries return E_NOTIMPL at once, without making a Call or writing to their output.
class ApiInformationStatics final : public Object<abi::IApiInformationStatics> {
public:
    ApiInformationStatics() : Object(Kind::ActivationFactory) {}

    HRESULT STDMETHODCALLTYPE IsTypePresent(HSTRING, boolean*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsMethodPresent(HSTRING, HSTRING, boolean*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsMethodPresentWithArity(HSTRING, HSTRING, UINT32, boolean*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE IsEventPresent(HSTRING, HSTRING, boolean*) override { return E_NOTIMPL; }
    // True for one pair of type and property only, and only while the controls do not withhold it.
    // The same property name on another type is answered with false and S_OK, not with an error.
    HRESULT STDMETHODCALLTYPE IsPropertyPresent(HSTRING typeName, HSTRING propertyName, boolean* value) override {
        Call call(Step::IsPropertyPresent, Text(typeName) + "." + Text(propertyName), serial());
        // The null check comes first, so a null output gives E_POINTER even when a failure is set
        // up. A set-up failure leaves the output untouched.
        if (!value) return call.Return(E_POINTER);
        if (call.Fails()) return call.Return(call.Failure());
        *value = StringText(typeName) == kCaptureSessionType && StringText(propertyName) == kCursorProperty &&
                 !CursorPropertyWithheld();
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE IsReadOnlyPropertyPresent(HSTRING, HSTRING, boolean*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsWriteablePropertyPresent(HSTRING, HSTRING, boolean*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEnumNamedValuePresent(HSTRING, HSTRING, boolean*) override { return E_NOTIMPL; }
    // A contract version includes the earlier ones: if ContractVersion() is 8, majors 7 and 8 are
    // present and 9 is not. Any other contract name gives false.
    HRESULT STDMETHODCALLTYPE IsApiContractPresentByMajor(HSTRING contractName, UINT16 majorVersion,
                                                          boolean* value) override {
        // The detail reads, for example, "Windows.Foundation.UniversalApiContract major=8".
        Call call(Step::IsApiContractPresent, Text(contractName) + " major=" + std::to_string(majorVersion),
                  serial());
        if (!value) return call.Return(E_POINTER);
        if (call.Fails()) return call.Return(call.Failure());
        *value = StringText(contractName) == kUniversalContract && majorVersion <= ContractVersion();
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE IsApiContractPresentByMajorAndMinor(HSTRING, UINT16, UINT16, boolean*) override {
        return E_NOTIMPL;
    }

private:
    void* Interface(REFIID iid) noexcept override {
        return iid == __uuidof(abi::IApiInformationStatics) ? static_cast<abi::IApiInformationStatics*>(this)
                                                             : nullptr;
    }
};

}  // namespace

ComPtr<IInspectable> MakeApiInformationStatics() {
    auto statics = MakeObject<ApiInformationStatics>();
    // Nothing is detached here: statics gives up its own reference on return, so the result needs
    // the one that Borrow takes.
    return ComPtr<IInspectable>::Borrow(statics->Identity());
}

}  // namespace wgc::standin
