// Draws both pages of the answer sheet with their marks.
import {
  bubbleHeight,
  bubbleLeft,
  bubblesPerRow,
  cellIndex,
  firstRowTop,
  headerHeight,
  Mark,
  rowsPerSheet,
  type Marks,
  type SheetLayout,
} from "./sheet";

const sheetColours = {
  paper: "#fbfaf1",
  ink: "#0d6b4d",
  emptyBubble: "#93bfad",
  dark: "#2b2b2b",
  light: "#c2c2bd",
} as const;

const fontFamily = 'ui-monospace, "SF Mono", Menlo, monospace';
const headers = ["SCANTRON  FRONT", "SCANTRON  BACK"];
const letters = ["A", "B", "C", "D", "E"];

// A rounded rectangle path, drawn by hand where roundRect is missing.
function roundedRect(g: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number) {
  const radius = Math.max(0, Math.min(r, w / 2, h / 2));
  g.beginPath();
  g.moveTo(x + radius, y);
  g.arcTo(x + w, y, x + w, y + h, radius);
  g.arcTo(x + w, y + h, x, y + h, radius);
  g.arcTo(x, y + h, x, y, radius);
  g.arcTo(x, y, x + w, y, radius);
  g.closePath();
}

function drawOneSheet(g: CanvasRenderingContext2D, sheet: number, layout: SheetLayout, marks: Marks) {
  const { sheetWidth: d, height: l, rowHeight, pitch, bubbleWidth } = layout;
  g.fillStyle = sheetColours.paper;
  g.fillRect(0, 0, d, l);
  g.strokeStyle = sheetColours.ink;
  g.lineWidth = 1;
  g.strokeRect(0.5, 0.5, d - 1, l - 1);
  g.fillStyle = sheetColours.ink;
  g.fillRect(1, 1, d - 2, headerHeight);

  g.textBaseline = "middle";
  g.textAlign = "left";
  g.fillStyle = sheetColours.paper;
  g.font = `600 7px ${fontFamily}`;
  g.fillText(headers[sheet], 5, 9.5);

  g.textAlign = "center";
  g.textBaseline = "alphabetic";
  g.fillStyle = sheetColours.ink;
  g.font = `5px ${fontFamily}`;
  for (let b = 0; b < bubblesPerRow; b++) {
    g.fillText(letters[b], bubbleLeft + b * pitch + bubbleWidth / 2, 20);
  }

  g.textBaseline = "middle";
  g.textAlign = "right";
  g.font = `5.5px ${fontFamily}`;
  for (let row = 0; row < rowsPerSheet; row++) {
    const r = sheet * rowsPerSheet + row;
    const y0 = firstRowTop + row * rowHeight;
    const centre = y0 + rowHeight / 2;
    g.fillStyle = sheetColours.dark;
    g.fillRect(2.5, y0 + 0.18 * rowHeight, 4, 0.64 * rowHeight);
    if ((r + 1) % 5 === 0) {
      g.fillStyle = sheetColours.ink;
      g.fillText(String(r + 1), 15, centre);
    }
    for (let b = 0; b < bubblesPerRow; b++) {
      roundedRect(g, bubbleLeft + b * pitch, centre - bubbleHeight / 2, bubbleWidth, bubbleHeight, bubbleHeight / 2);
      const mark = marks[cellIndex(r, b)];
      if (mark === Mark.Empty) {
        g.strokeStyle = sheetColours.emptyBubble;
        g.lineWidth = 0.6;
        g.stroke();
      } else {
        g.fillStyle = mark === Mark.Dark ? sheetColours.dark : sheetColours.light;
        g.fill();
      }
    }
  }
}

// Clears the canvas and draws both sheets; `pixelRatio` maps CSS px onto the
// backing store.
export function drawSheets(g: CanvasRenderingContext2D, layout: SheetLayout, marks: Marks, pixelRatio: number) {
  g.setTransform(pixelRatio, 0, 0, pixelRatio, 0, 0);
  g.clearRect(0, 0, layout.width, layout.height);
  for (const sheet of [0, 1]) {
    g.save();
    g.translate(layout.sheetX[sheet], 0);
    drawOneSheet(g, sheet, layout, marks);
    g.restore();
  }
}
