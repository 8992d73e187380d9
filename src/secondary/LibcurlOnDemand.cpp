// libcurl, opened when the first FTP transfer needs it: the program is not
// linked against libcurl, whose own libraries (TLS, SSH, LDAP, IDN and more)
// would otherwise be loaded and relocated at every start, for runs on
// folders too. Each libcurl function the FTP client calls is defined here
// under its own name and passes the call on to the library, which is opened
// (and its functions looked up) once, at the first call.
//
// When libcurl cannot be opened, every call fails the way libcurl reports a
// failure of its own (a null handle, CURLE_FAILED_INIT, CURLUE_OUT_OF_MEMORY),
// so the transfer fails with a message instead of the program failing to
// start.

#define CURL_DISABLE_TYPECHECK // the type-checking macros would rename the definitions below
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstring>

namespace {

struct Libcurl {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    void (*easy_reset)(CURL*) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    void (*free)(void*) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    CURLU* (*url)() = nullptr;
    void (*url_cleanup)(CURLU*) = nullptr;
    CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int) = nullptr;
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
    bool complete = false;
};

template <typename Function> void lookUp(void* library, const char* name, Function& function, bool& complete)
{
    void* symbol = dlsym(library, name);
    // dlsym answers an object pointer; its bits are the function's address.
    std::memcpy(&function, &symbol, sizeof function);
    complete = complete && symbol != nullptr;
}

Libcurl openLibcurl()
{
    Libcurl curl;
    void* library = dlopen(CORVANE_LIBCURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return curl;
    bool complete = true;
    lookUp(library, "curl_global_init", curl.global_init, complete);
    lookUp(library, "curl_easy_init", curl.easy_init, complete);
    lookUp(library, "curl_easy_cleanup", curl.easy_cleanup, complete);
    lookUp(library, "curl_easy_reset", curl.easy_reset, complete);
    lookUp(library, "curl_easy_perform", curl.easy_perform, complete);
    lookUp(library, "curl_easy_setopt", curl.easy_setopt, complete);
    lookUp(library, "curl_easy_getinfo", curl.easy_getinfo, complete);
    lookUp(library, "curl_easy_strerror", curl.easy_strerror, complete);
    lookUp(library, "curl_free", curl.free, complete);
    lookUp(library, "curl_slist_append", curl.slist_append, complete);
    lookUp(library, "curl_slist_free_all", curl.slist_free_all, complete);
    lookUp(library, "curl_url", curl.url, complete);
    lookUp(library, "curl_url_cleanup", curl.url_cleanup, complete);
    lookUp(library, "curl_url_get", curl.url_get, complete);
    lookUp(library, "curl_url_set", curl.url_set, complete);
    curl.complete = complete;
    // The library stays open for the rest of the run.
    return curl;
}

// The library's functions; complete is false when it could not be opened.
const Libcurl& libcurl()
{
    static const Libcurl curl = openLibcurl();
    return curl;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    return libcurl().complete ? libcurl().global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    return libcurl().complete ? libcurl().easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* handle)
{
    if (handle && libcurl().complete)
        libcurl().easy_cleanup(handle);
}

void curl_easy_reset(CURL* handle)
{
    if (handle && libcurl().complete)
        libcurl().easy_reset(handle);
}

CURLcode curl_easy_perform(CURL* handle)
{
    return libcurl().complete ? libcurl().easy_perform(handle) : CURLE_FAILED_INIT;
}

// The one argument after the option is read by the type its number range
// names, as libcurl itself reads it, and passed on as that type.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    if (!libcurl().complete)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = libcurl().easy_setopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = libcurl().easy_setopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = libcurl().easy_setopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = libcurl().easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = libcurl().easy_setopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every information item is answered through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    if (!libcurl().complete)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    void* answer = va_arg(arguments, void*);
    va_end(arguments);
    return libcurl().easy_getinfo(handle, info, answer);
}

const char* curl_easy_strerror(CURLcode code)
{
    return libcurl().complete ? libcurl().easy_strerror(code) : "libcurl cannot be loaded";
}

void curl_free(void* pointer)
{
    if (pointer && libcurl().complete)
        libcurl().free(pointer);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    return libcurl().complete ? libcurl().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (list && libcurl().complete)
        libcurl().slist_free_all(list);
}

CURLU* curl_url()
{
    return libcurl().complete ? libcurl().url() : nullptr;
}

void curl_url_cleanup(CURLU* handle)
{
    if (handle && libcurl().complete)
        libcurl().url_cleanup(handle);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart part, char** text, unsigned int flags)
{
    return libcurl().complete ? libcurl().url_get(handle, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart part, const char* text, unsigned int flags)
{
    return libcurl().complete ? libcurl().url_set(handle, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

} // extern "C"
