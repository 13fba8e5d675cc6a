/* The PDF engine library's interface (libpdfexport.so), C linkage.

   The program loads the library at run time by absolute path and looks the entry
   points up by name. One export: WPPDF_Initialize, the properties, WPPDF_Action(OPEN),
   per page WPPDF_StartNalvetPage + WPPDF_Action(START_PAGE), drawing calls,
   WPPDF_Action(END_PAGE); then CLOSE, WRITE, RELEASE and WPPDF_Finalize.

   Coordinates are twips (1/1440 inch) on the page, from its top-left corner, y down.
   Every call answers 0 on success; a failure also reports its reason through the
   callback (WPPDF_CB_MESSAGE) before it returns. */
#ifndef LUMARO_PDFEXPORT_H
#define LUMARO_PDFEXPORT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WPPDF_API __attribute__((visibility("default")))

/* Callback kinds. MESSAGE: data is a NUL-terminated text. PROGRESS: value 0-100.
   OUTPUT: `value` bytes of the finished PDF at `data` (WPPDF_ACTION_WRITE sends the
   file in pieces, in order). */
enum { WPPDF_CB_MESSAGE = 1, WPPDF_CB_PROGRESS = 2, WPPDF_CB_OUTPUT = 3 };
typedef void (*WPPDF_Callback)(void* owner, int kind, int value, const void* data);

/* Integer properties (WPPDF_SetIProp). */
enum {
  WPPDF_I_ENCODING = 1,     /* 0 none, 1 ASCII85, 2 hex */
  WPPDF_I_COMPRESSION = 2,  /* 0 none, 1 flate, 2 run length */
  WPPDF_I_PAGEMODE = 3,     /* 0 none, 1 outlines, 2 thumbnails, 3 full screen */
  WPPDF_I_FONTMODE = 4,     /* 0 TrueType, 1 embed TrueType, 2 embed symbol only, 3 base 14 */
  WPPDF_I_FASTCOMPRESS = 5, /* 0 or 1 */
  WPPDF_I_CONVERTJPEG = 6,
  WPPDF_I_ENCRYPTION = 7, /* bits: 1 encrypt, 2 print, 4 change, 8 copy, 16 forms */
  WPPDF_I_INPUTMODE = 8,
  WPPDF_I_READMODE = 9,
  WPPDF_I_OPTIONS = 10,
  WPPDF_I_JPEGQUALITY = 12, /* 0 no JPEG, 1..5: 10, 25, 50, 75, 100 % */
  WPPDF_I_ZOOMMODE = 14,    /* 0 default, 1 fit page, 2 fit height, 3 fit width */
  WPPDF_I_THUMBNAILS = 15,  /* 0 or 1: page thumbnails */
  WPPDF_I_EXTRAMSG = 21,
  WPPDF_I_DRIVERMODE = 23
};

/* String properties (WPPDF_SetSProp), UTF-8. Dates as "D:YYYYMMDD[HHMMSS]". */
enum {
  WPPDF_S_AUTHOR = 1,
  WPPDF_S_DATE = 2,
  WPPDF_S_MODDATE = 3,
  WPPDF_S_PRODUCER = 4,
  WPPDF_S_TITLE = 5,
  WPPDF_S_SUBJECT = 6,
  WPPDF_S_KEYWORDS = 7,
  WPPDF_S_EXCLUDEDFONTS = 9,
  WPPDF_S_OWNERPW = 10,
  WPPDF_S_USERPW = 11,
  WPPDF_S_INPUTFILE = 12,
  WPPDF_S_CREATOR = 13
};

/* Actions (WPPDF_Action). */
enum {
  WPPDF_ACTION_OPEN = 1,       /* text: the name the document will have */
  WPPDF_ACTION_CLOSE = 2,      /* finishes the document */
  WPPDF_ACTION_START_PAGE = 3, /* after WPPDF_StartNalvetPage */
  WPPDF_ACTION_END_PAGE = 4,
  WPPDF_ACTION_WRITE = 6,   /* sends the finished file through WPPDF_CB_OUTPUT */
  WPPDF_ACTION_RELEASE = 7, /* frees the document */
  WPPDF_ACTION_LINK = 9,    /* data: WPPDF_Rect; text: the target (URI) */
  WPPDF_ACTION_DEST = 10,   /* data: WPPDF_Point; text: the destination's name */
  WPPDF_ACTION_GRAPHIC = 12 /* data: WPPDF_Graphic */
};

typedef struct WPPDF_Rect {
  double left, top, right, bottom;
} WPPDF_Rect;

typedef struct WPPDF_Point {
  double x, y;
} WPPDF_Point;

/* Sent with WPPDF_StartNalvetPage before every page. */
typedef struct WPPDF_PageSetup {
  double width, height; /* points; a landscape page is wider than high */
  int xres, yres;       /* 72 */
  int rotation;         /* 0 */
  uint32_t header_footer_color;
  int thumbnails;
} WPPDF_PageSetup;

/* A run of glyphs of one face with the text they stand for. Cluster i covers
   clusters[2i] bytes of utf8 and clusters[2i+1] glyphs, in order. */
typedef struct WPPDF_GlyphRun {
  const char* font_file; /* absolute path of the font file */
  int face_index;        /* face inside a collection */
  double em_size;        /* twips */
  uint32_t color;        /* 0xAARRGGBB */
  int synthetic_bold;
  int synthetic_italic;
  int glyph_count;
  const uint32_t* glyphs;
  const double* x; /* left edge of every glyph, twips */
  double baseline; /* twips */
  const char* utf8;
  int utf8_length;
  const int* clusters;
  int cluster_count;
} WPPDF_GlyphRun;

enum {
  WPPDF_G_FILL_POLYGON = 1,    /* points, color */
  WPPDF_G_STROKE_POLYLINE = 2, /* points, color, line_width, dashes */
  WPPDF_G_IMAGE = 3,           /* rect, image */
  WPPDF_G_CLIP = 4,            /* rect: narrows the clip (saved) */
  WPPDF_G_EXCLUDE_CLIP = 5,    /* rect: taken out of the clip (saved) */
  WPPDF_G_RESTORE_CLIP = 6     /* undoes the last CLIP or EXCLUDE_CLIP */
};

typedef struct WPPDF_Image {
  int width, height;
  const uint32_t* pixels; /* straight 0xAARRGGBB, rows top to bottom */
  int transparent;
  /* The file the picture came from when it is a JPEG: embedded as it is. */
  const uint8_t* jpeg;
  size_t jpeg_size;
} WPPDF_Image;

typedef struct WPPDF_Graphic {
  int kind;
  uint32_t color;
  const WPPDF_Point* points;
  int point_count;
  double line_width;    /* twips */
  const double* dashes; /* on/off lengths in line widths; none when dash_count is 0 */
  int dash_count;
  WPPDF_Rect rect;
  WPPDF_Image image;
} WPPDF_Graphic;

typedef void* WPPDF_Handle;

/* The record sizes are the caller's model records (for compatibility checks);
   `version` is 1. Answers NULL when the engine cannot start. */
WPPDF_API WPPDF_Handle WPPDF_Initialize(int attr_size, int par_size, int line_size, int version,
                                        WPPDF_Callback callback, void* owner);
WPPDF_API void WPPDF_Finalize(WPPDF_Handle engine);
WPPDF_API int WPPDF_SetSProp(WPPDF_Handle engine, int id, const char* value);
WPPDF_API int WPPDF_SetIProp(WPPDF_Handle engine, int id, int value);
WPPDF_API int WPPDF_Action(WPPDF_Handle engine, int action, const void* data, const char* text);
WPPDF_API int WPPDF_StartNalvetPage(WPPDF_Handle engine, int flags, const WPPDF_PageSetup* setup);
/* Twips on the current page to PDF user space (points, y up). */
WPPDF_API double WPPDF_XPOS(WPPDF_Handle engine, double twips);
WPPDF_API double WPPDF_YPOS(WPPDF_Handle engine, double twips);
/* Draws a glyph run; answers 1 when it was drawn. */
WPPDF_API int _WPPDF_NALVETEXEC(WPPDF_Handle engine, const WPPDF_GlyphRun* run);

#ifdef __cplusplus
}
#endif

#endif
