// The two window classes of the page and the control's embedding through
// OLE: the object window creates the control in place on WM_CREATE and
// closes it without saving on WM_DESTROY.
#include "platform/win32/screen/browser_host_win32.h"

#include <cstdio>

namespace platform::win32 {
namespace {

// OLE creation wants a storage; the control keeps nothing in it.
class StorageStub final : public IStorage {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                            const FILETIME*) override {
    return E_NOTIMPL;
  }
  // SetClass alone reports success; every other call is refused, so nothing is ever written to
  // this storage.
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
};

// One storage for every embedding; its fixed counts let any number of controls hold it for the
// life of the process.
StorageStub g_storage;

// WM_CLOSE, whose name the layer's own functions take.
constexpr UINT kWmClose = 0x0010;

// What an object window keeps in its user data.
struct Embedding {
  BrowserSitePtr site;
  IOleObject* object = nullptr;
};

// Null for a window whose record was never stored or has already been removed.
Embedding* EmbeddingOf(HWND window) {
  return reinterpret_cast<Embedding*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The user data is cleared first, so a second call or a later EmbeddedObject finds nothing; then
// the control is closed without saving, the reference from OleCreate is dropped, and deleting the
// record frees its site too.
void Remove(HWND window) {
  Embedding* embedding = EmbeddingOf(window);
  if (!embedding) return;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  embedding->object->Close(OLECLOSE_NOSAVE);
  embedding->object->Release();
  delete embedding;
}

// Without IWebBrowser2 the control simply keeps its size.
void SetControlSize(IOleObject* object, long width, long height) {
  IWebBrowser2* browser = nullptr;
  if (FAILED(object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)))) return;
  browser->put_Width(width);
  browser->put_Height(height);
  browser->Release();
}

bool Embed(HWND window) {
  // The site comes first because OleCreate needs its client site; deleting the record on failure
  // frees the site with it.
  auto* embedding = new Embedding{CreateBrowserSite(window), nullptr};
  IOleClientSite* clientSite = ClientSiteOf(*embedding->site);
  HRESULT result = ::OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr, clientSite,
                               &g_storage, reinterpret_cast<void**>(&embedding->object));
  if (FAILED(result)) {
    std::fprintf(stderr, "browser: cannot create the web browser control (0x%08lx)\n",
                 static_cast<unsigned long>(result));
    delete embedding;
    return false;
  }
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(embedding));
  IOleObject* object = embedding->object;
  object->SetHostNames(L"My Host Name", nullptr);
  RECT client;
  ::GetClientRect(window, &client);
  IWebBrowser2* browser = nullptr;
  const char* failed = nullptr;
  // Three steps in order; the first that fails is named in the log, and Remove then closes and
  // frees whatever was built.
  if (FAILED(result = ::OleSetContainedObject(object, TRUE))) {
    failed = "mark";
  } else if (FAILED(result = object->DoVerb(OLEIVERB_SHOW, nullptr, clientSite, 0, window, &client))) {
    failed = "activate";
  } else if (FAILED(result = object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)))) {
    failed = "reach";
  }
  if (failed) {
    std::fprintf(stderr, "browser: cannot %s the web browser control (0x%08lx)\n", failed,
                 static_cast<unsigned long>(result));
    Remove(window);
    return false;
  }
  // The control fills the client area from its top left corner.
  browser->put_Left(0);
  browser->put_Top(0);
  browser->put_Width(client.right);
  browser->put_Height(client.bottom);
  // Script errors and the like would otherwise open the engine's own dialogs.
  browser->put_Silent(VARIANT_TRUE);
  // The control does not register itself as a drop target for the page.
  browser->put_RegisterAsDropTarget(VARIANT_FALSE);
  browser->Release();
  return true;
}

LRESULT CALLBACK WrapperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // The wrapper keeps its child 1000 at its full client size; LOWORD and HIWORD of lParam are
      // the new width and height.
      if (HWND child = ::GetDlgItem(window, kBrowserObjectId))
        ::MoveWindow(child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case kWmClose:
      ::DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the page covers it all
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Returning -1 from WM_CREATE makes window creation fail, so an object window never exists
      // without its control.
      return Embed(window) ? 0 : -1;
    case WM_DESTROY:
      // The control is closed while its window still exists.
      Remove(window);
      return 0;
    case WM_SIZE:
      // A size message that arrives before the record is stored finds no object and is ignored.
      if (IOleObject* object = EmbeddedObject(window)) SetControlSize(object, LOWORD(lParam), HIWORD(lParam));
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

bool Register(const wchar_t* name, UINT style, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = name;
  // A class that is already registered counts as success, so repeated registration in the process
  // does not fail.
  if (::RegisterClassExW(&wc) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
  std::fprintf(stderr, "browser: cannot register a window class (error %lu)\n", ::GetLastError());
  return false;
}

}  // namespace

bool RegisterBrowserClasses() {
  // The local static runs the registration once and remembers a failure instead of retrying; the
  // object class is tried only after the wrapper class succeeds.
  static const bool registered =
      Register(kBrowserWrapperClass,
               CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_CLASSDC | CS_PARENTDC | CS_BYTEALIGNCLIENT,
               WrapperProc) &&
      Register(kBrowserObjectClass, CS_VREDRAW | CS_HREDRAW, ObjectProc);
  return registered;
}

IOleObject* EmbeddedObject(HWND objectWindow) {
  Embedding* embedding = EmbeddingOf(objectWindow);
  return embedding ? embedding->object : nullptr;
}

}  // namespace platform::win32
