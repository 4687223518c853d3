/*
 * Rethrows the exception in flight to sort it by type; with none in flight, the bare throw ends
 * the process.
 */
#include "hresult_error.h"

#include <new>

namespace wgc {

HRESULT HResultFromCaughtException() noexcept {
    try {
        throw;
    } catch (const HResultError& error) {
        return error.code();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace wgc
