#pragma once
// What the comic readers of a fuzz target need: the settings and texts of a
// program and a comic root. The fuzzer leaves through exit(): they are torn
// down by a handler that runs before the static objects of the libraries go,
// and the settings are dropped unsaved (saving would reach for those objects).
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "model/cRootItem.h"
#include "services/cComicPrefs.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace ik::fuzz {

struct TComicSession {
    QCoreApplication* application = nullptr;
    TGeneratorSession* session = nullptr;
    TComicRoot* comics = nullptr;
};

inline TComicSession& ComicSession()
{
    static TComicSession session;
    return session;
}

// Starts the session once, from LLVMFuzzerInitialize; the root made by
// makeRoot (after the settings exist) is the open collection when open.
template <typename TMakeRoot>
TComicRoot* StartComicSession(int* argc, char*** argv, TMakeRoot makeRoot, bool open)
{
    TComicSession& s = ComicSession();
    s.application = new QCoreApplication(*argc, *argv);
    s.session = new TGeneratorSession;
    s.comics = makeRoot().release();
    if (open)
        SetCurrentRoot(s.comics);
    std::atexit([] {
        TComicSession& done = ComicSession();
        SetCurrentRoot(nullptr);
        delete done.comics;
        AbandonGlobalPrefs();
        delete done.session;
        delete done.application;
    });
    return s.comics;
}

} // namespace ik::fuzz
