#pragma once
#include "core.h"
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QWidget>
