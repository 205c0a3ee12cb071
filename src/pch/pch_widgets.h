// Precompiled headers of the libraries with windows.
#pragma once
#ifdef __cplusplus
#include "pch_core.h"
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QWidget>
#endif
