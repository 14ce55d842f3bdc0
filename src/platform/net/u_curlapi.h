#pragma once
// libcurl, loaded on first use: a program that sends no HTTP request and no mail never loads it
// nor the two dozen libraries it brings (a cash desk's start-up pays for each one it loads).
// Loaded and initialised once, by whichever thread asks first; safe on any thread after that.
#include <QString>

#include <curl/curl.h>

struct TCurlApi {
  CURL* (*EasyInit)();
  CURLcode (*EasySetopt)(CURL*, CURLoption, ...);
  CURLcode (*EasyPerform)(CURL*);
  CURLcode (*EasyGetinfo)(CURL*, CURLINFO, ...);
  void (*EasyCleanup)(CURL*);
  const char* (*EasyStrerror)(CURLcode);
  curl_slist* (*SlistAppend)(curl_slist*, const char*);
  void (*SlistFreeAll)(curl_slist*);
};

// The library's functions; null when it cannot be loaded, with the reason in *error.
const TCurlApi* CurlApi(QString* error = nullptr);
