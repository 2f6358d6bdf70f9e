#include "malloc_spy.h"

#include <windows.h>
#include <objbase.h>

#include <unordered_map>
#include <unordered_set>

// The COM object behind MallocSpy. COM holds a reference while it is
// registered, and keeps it past CoRevokeMallocSpy while spied blocks remain,
// so the object counts its own references and outlives the facade if needed.
class MallocSpy::Spy final : public IMallocSpy {
public:
    Spy() { InitializeCriticalSection(&lock_); }

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMallocSpy)) {
            *object = static_cast<IMallocSpy*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // ---- Allocation
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T request) override {
        Locked guard(this);
        // The allocator refuses a nonzero request that PreAlloc turns into 0.
        return CountAllocation() ? request : 0;
    }
    void* STDMETHODCALLTYPE PostAlloc(void* actual) override {
        Locked guard(this);
        Track(actual);
        return actual;
    }

    // ---- Release
    void* STDMETHODCALLTYPE PreFree(void* request, BOOL /*spied*/) override {
        Locked guard(this);
        return Untrack(request) ? request : nullptr;
    }
    void STDMETHODCALLTYPE PostFree(BOOL /*spied*/) override {}

    // ---- Reallocation: the old block goes only once the new one has come.
    // A refused reallocation leaves the old block as it was, so it stays live
    // until PostRealloc tells which way it went.
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** newRequest, BOOL /*spied*/) override {
        Locked guard(this);
        *newRequest = request;
        Reallocation& pending = reallocations_[GetCurrentThreadId()];
        pending = Reallocation{nullptr, size};
        if (!CountAllocation()) return kImpossible;
        if (request != nullptr && IsReleased(request)) {
            ++doubleReleases_;
            *newRequest = nullptr;  // a dead block: reallocate nothing from it
        } else {
            pending.block = request;
        }
        return size;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL /*spied*/) override {
        Locked guard(this);
        const auto pending = reallocations_.find(GetCurrentThreadId());
        if (pending != reallocations_.end()) {
            // A new block replaces the old one; no block is a refusal, unless
            // the request was for no bytes, which releases the old block.
            if (actual != nullptr || pending->second.size == 0) Untrack(pending->second.block);
            reallocations_.erase(pending);
        }
        Track(actual);
        return actual;
    }

    // ---- Size queries and heap walks pass straight through.
    void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL /*spied*/) override { return request; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T actual, BOOL /*spied*/) override { return actual; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL /*spied*/) override { return request; }
    int STDMETHODCALLTYPE PostDidAlloc(void* /*request*/, BOOL /*spied*/, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

    // ---- What the test reads
    std::size_t LiveBlocks() {
        Locked guard(this);
        return live_.size();
    }
    bool IsLive(const void* block) {
        Locked guard(this);
        return live_.count(const_cast<void*>(block)) != 0;
    }
    std::size_t DoubleReleases() {
        Locked guard(this);
        return doubleReleases_;
    }
    std::size_t Allocations() {
        Locked guard(this);
        return allocations_;
    }
    void FailAllocation(std::size_t nth) {
        Locked guard(this);
        failAt_ = nth == 0 ? 0 : allocations_ + nth;
        failed_ = false;
    }
    bool FailureHappened() {
        Locked guard(this);
        return failed_;
    }

private:
    // A reallocation size no heap can satisfy, so the heap itself refuses it
    // and the old block stays as it was (a size of 0 would release it).
    static constexpr SIZE_T kImpossible = ~static_cast<SIZE_T>(0) - 0xFFFF;

    class Locked {
    public:
        explicit Locked(Spy* spy) : spy_(spy) { EnterCriticalSection(&spy_->lock_); }
        ~Locked() { LeaveCriticalSection(&spy_->lock_); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        Spy* spy_;
    };

    ~Spy() { DeleteCriticalSection(&lock_); }

    // Counts one allocation; false when it is the one armed to fail.
    bool CountAllocation() {
        ++allocations_;
        if (failAt_ != 0 && allocations_ == failAt_) {
            failAt_ = 0;
            failed_ = true;
            return false;
        }
        return true;
    }

    void Track(void* block) {
        if (block == nullptr) return;
        live_.insert(block);
        released_.erase(block);
    }

    bool IsReleased(void* block) const { return live_.count(block) == 0 && released_.count(block) != 0; }

    // False for a block that was released already: the caller must keep it
    // from the heap. Blocks the spy never saw are someone else's and pass.
    bool Untrack(void* block) {
        if (block == nullptr) return true;
        if (live_.erase(block) != 0) {
            released_.insert(block);
            return true;
        }
        if (released_.count(block) != 0) {
            ++doubleReleases_;
            return false;
        }
        return true;
    }

    LONG references_ = 1;
    CRITICAL_SECTION lock_;
    std::unordered_set<void*> live_;
    std::unordered_set<void*> released_;
    // The reallocation each thread has between PreRealloc and PostRealloc:
    // the live block it replaces (null for none) and the size asked for.
    struct Reallocation {
        void* block;
        SIZE_T size;
    };
    std::unordered_map<DWORD, Reallocation> reallocations_;
    std::size_t doubleReleases_ = 0;
    std::size_t allocations_ = 0;
    std::size_t failAt_ = 0;
    bool failed_ = false;
};

MallocSpy::MallocSpy() : spy_(new Spy), registered_(SUCCEEDED(CoRegisterMallocSpy(spy_))) {}

MallocSpy::~MallocSpy() {
    if (registered_) CoRevokeMallocSpy();
    spy_->Release();
}

bool MallocSpy::Registered() const { return registered_; }
std::size_t MallocSpy::LiveBlocks() const { return spy_->LiveBlocks(); }
bool MallocSpy::IsLive(const void* block) const { return spy_->IsLive(block); }
std::size_t MallocSpy::DoubleReleases() const { return spy_->DoubleReleases(); }
std::size_t MallocSpy::Allocations() const { return spy_->Allocations(); }
void MallocSpy::FailAllocation(std::size_t nth) { spy_->FailAllocation(nth); }
bool MallocSpy::FailureHappened() const { return spy_->FailureHappened(); }
