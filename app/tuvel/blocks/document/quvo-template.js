// The built-in template: the example project that opens when no project is handed over, remembered
// or named in the address, and the last source of object defaults. It is a data block, inlined as it
// stands; the HTML export finds this script by its opening tag and writes the exported project in
// place of its content.
//
// The SVG attachment holds the Material Symbols "factory" drawing (Apache License 2.0,
// third_party/material-symbols/LICENSE).
window.QUVO3DtemplateJson = {
  "vid": "vid1786983840373_l2yvnhm9n",
  "fileformat": "quvo3d",
  "name": "Neues Projekt",
  "visible": true,
  "objects": [
    {
      "vid": "vid1786983898876_wd26m68f3",
      "type": "cube",
      "name": "Würfel 1",
      "visible": true,
      "color": {
        "color": "#fbbea2"
      },
      "move": {
        "x": 70,
        "y": 60,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "size": {
        "x": 20,
        "y": 30,
        "z": 10,
        "offset": 0
      },
      "lastmodify": 1786983898876
    },
    {
      "vid": "vid1786983957217_8f67kzusn",
      "type": "cylinder",
      "name": "Zylinder 2",
      "visible": true,
      "color": {
        "color": "#a620d1ff"
      },
      "move": {
        "x": 80,
        "y": 40,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "size": {
        "diameter": 10,
        "height": 40,
        "tapering": 0,
        "segments": 0
      },
      "lastmodify": 1786983957217
    },
    {
      "vid": "vid1786984004400_uf6nm18gw",
      "type": "sphere",
      "name": "Ball 3",
      "visible": true,
      "color": {
        "color": "#cd193eff"
      },
      "move": {
        "x": 80,
        "y": 0,
        "z": 10
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "size": {
        "diameter": 30
      },
      "lastmodify": 1786984004400
    },
    {
      "vid": "vid1786984017366_b21g53yll",
      "type": "triangle",
      "name": "Dreieck 4",
      "visible": true,
      "color": {
        "color": "#53d614ff"
      },
      "move": {
        "x": 70,
        "y": 80,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 180
      },
      "size": {
        "width": 30,
        "height": 10,
        "depth": 20
      },
      "lastmodify": 1786984017366
    },
    {
      "vid": "vid1786984044458_hhc536p55",
      "type": "cone",
      "name": "Kegel 5",
      "visible": true,
      "color": {
        "color": "#061fe3ff"
      },
      "move": {
        "x": 80,
        "y": -30,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "size": {
        "diameter": 20,
        "height": 30
      },
      "lastmodify": 1786984044458
    },
    {
      "vid": "vid1786984087817_jquf1syzv",
      "type": "torus",
      "name": "Donut 6",
      "visible": true,
      "color": {
        "color": "#0d3defff"
      },
      "move": {
        "x": 60,
        "y": 10,
        "z": 20
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "size": {
        "majorDiameter": 40,
        "tubeDiameter": 10
      },
      "lastmodify": 1786984087817
    },
    {
      "vid": "vid1786984108380_hznguh821",
      "type": "cylinder",
      "name": "Zylinder 2 Copy",
      "visible": true,
      "color": {
        "color": "#f2cae1"
      },
      "move": {
        "x": 80,
        "y": 20,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "size": {
        "diameter": 10,
        "height": 40,
        "tapering": 7,
        "segments": 7
      },
      "lastmodify": 1786984108380
    },
    {
      "vid": "vid1786984113247_h44xwec2d",
      "type": "union",
      "name": "Vereinigung 8",
      "visible": true,
      "color": {
        "color": "#e91e8cff"
      },
      "move": {
        "x": 0,
        "y": -150,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "baseObjects": [
        "vid1786983898876_wd26m68f3",
        "vid1786984017366_b21g53yll"
      ],
      "lastmodify": 1786984113247
    },
    {
      "vid": "vid1786984167911_45le3ywc6",
      "type": "subtract",
      "name": "Abzug 9",
      "visible": true,
      "color": {
        "color": "#22e678ff"
      },
      "move": {
        "x": -60,
        "y": 0,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "baseObjects": [
        "vid1786984004400_uf6nm18gw"
      ],
      "subtractObjects": [
        "vid1786984087817_jquf1syzv"
      ],
      "lastmodify": 1786984167911
    },
    {
      "vid": "vid1786984186731_29xn2k1df",
      "type": "intersect",
      "name": "Schnitt 10",
      "visible": true,
      "color": {
        "color": "#decd17"
      },
      "move": {
        "x": -80,
        "y": 0,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "baseObjects": [
        "vid1786984004400_uf6nm18gw"
      ],
      "intersectObjects": [
        "vid1786984087817_jquf1syzv"
      ],
      "lastmodify": 1786984186731
    },
    {
      "vid": "vid1786984212092_7sol3c8f8",
      "type": "stretch",
      "name": "Streckung 11",
      "visible": true,
      "color": {
        "color": "#1988d0ff"
      },
      "move": {
        "x": 0,
        "y": -30,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "baseObjects": [
        "vid1786984167911_45le3ywc6"
      ],
      "scale": {
        "x": 210,
        "y": 100,
        "z": 60
      },
      "lastmodify": 1786984212092
    },
    {
      "vid": "vid1786984237490_vb3ab561a",
      "type": "mirror",
      "name": "Spiegelung 12",
      "visible": true,
      "color": {
        "color": "#0793f2ff"
      },
      "move": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "baseObjects": [
        "vid1786984113247_h44xwec2d"
      ],
      "mirror": {
        "axis": "x",
        "offset": 0
      },
      "lastmodify": 1786984237490
    },
    {
      "vid": "vid1786984298283_3016h3r7k",
      "type": "rectangle",
      "name": "Rechteck 13",
      "visible": false,
      "color": {
        "color": "#e2a028ff"
      },
      "move": {
        "x": 0,
        "y": 0,
        "rotate": 0
      },
      "size": {
        "x": 40,
        "y": 50,
        "corners": 10
      },
      "lastmodify": 1786984298283
    },
    {
      "vid": "vid1786984311403_o68ue6pei",
      "type": "circle",
      "name": "Kreis 14",
      "visible": false,
      "color": {
        "color": "#f9179fff"
      },
      "move": {
        "x": 10,
        "y": 10,
        "rotate": 0
      },
      "size": {
        "diameter": 5,
        "segments": 0
      },
      "lastmodify": 1786984311403
    },
    {
      "vid": "vid1786984350741_of484v5d4",
      "type": "circle",
      "name": "Kreis 15",
      "visible": false,
      "color": {
        "color": "#e61301ff"
      },
      "move": {
        "x": 10,
        "y": 40,
        "rotate": 0
      },
      "size": {
        "diameter": 5,
        "segments": 0
      },
      "lastmodify": 1786984350741
    },
    {
      "vid": "vid1786984387826_dq8y47i4r",
      "type": "circle",
      "name": "Kreis 15 Copy",
      "visible": false,
      "color": {
        "color": "#e61301ff"
      },
      "move": {
        "x": 30,
        "y": 40,
        "rotate": 0
      },
      "size": {
        "diameter": 5,
        "segments": 0
      },
      "lastmodify": 1786984387826
    },
    {
      "vid": "vid1786984412894_u8rpf8o23",
      "type": "circle",
      "name": "Kreis 14 Copy",
      "visible": false,
      "color": {
        "color": "#f9179fff"
      },
      "move": {
        "x": 30,
        "y": 10,
        "rotate": 0
      },
      "size": {
        "diameter": 5,
        "segments": 0
      },
      "lastmodify": 1786984412894
    },
    {
      "vid": "vid1786984425783_6z66xgb09",
      "type": "plate",
      "name": "Platte 18",
      "visible": true,
      "color": {
        "color": "#ea5406ff"
      },
      "move": {
        "x": -3,
        "y": 40,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "outershell": "vid1786984298283_3016h3r7k",
      "innercuts": [
        {
          "vid": "vid1786984311403_o68ue6pei",
          "depth": 0
        },
        {
          "vid": "vid1786984412894_u8rpf8o23",
          "depth": 0
        },
        {
          "vid": "vid1786984387826_dq8y47i4r",
          "depth": 0
        },
        {
          "vid": "vid1786984350741_of484v5d4",
          "depth": 0
        }
      ],
      "size": {
        "depth": 5,
        "offset": 0,
        "faseTopOuter": 2,
        "faseTopInner": 0
      },
      "lastmodify": 1786984425783
    },
    {
      "vid": "vid1786984480697_tvzomsi4g",
      "type": "triangle2d",
      "name": "Dreieck 19",
      "visible": false,
      "color": {
        "color": "#1bcfa7ff"
      },
      "move": {
        "x": 0,
        "y": 0,
        "rotate": 0
      },
      "size": {
        "x": 10,
        "y": 5,
        "width": 8
      },
      "lastmodify": 1786984480697
    },
    {
      "vid": "vid1786984537944_op68jib9o",
      "type": "triangle2d",
      "name": "Dreieck 19 Copy",
      "visible": false,
      "color": {
        "color": "#1bcfa7ff"
      },
      "move": {
        "x": 0,
        "y": 5,
        "rotate": 0
      },
      "size": {
        "x": 8,
        "y": 5,
        "width": 10
      },
      "lastmodify": 1786984537944
    },
    {
      "vid": "vid1786984563895_pzannca7d",
      "type": "rectangle",
      "name": "Rechteck 21",
      "visible": false,
      "color": {
        "color": "#306addff"
      },
      "move": {
        "x": 3,
        "y": 8,
        "rotate": 0
      },
      "size": {
        "x": 5,
        "y": 7,
        "corners": 1
      },
      "lastmodify": 1786984563895
    },
    {
      "vid": "vid1786984605402_ch82u1rrn",
      "type": "lathe",
      "name": "Drehteil 22",
      "visible": true,
      "color": {
        "color": "#35dcd6ff"
      },
      "move": {
        "x": 0,
        "y": -50,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "outcut": [
        "vid1786984563895_pzannca7d",
        "vid1786984537944_op68jib9o",
        "vid1786984480697_tvzomsi4g"
      ],
      "innercuts": [],
      "size": {
        "segments": 0
      },
      "lastmodify": 1786984605402
    },
    {
      "vid": "vid1786984654109_072yzxiz6",
      "type": "loft",
      "name": "Loft 23",
      "visible": true,
      "color": {
        "color": "#e608ceff"
      },
      "move": {
        "x": -90,
        "y": -50,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "bottom": [
        "vid1786984412894_u8rpf8o23"
      ],
      "top": [
        "vid1786984298283_3016h3r7k"
      ],
      "size": {
        "height": 30,
        "x": -20,
        "y": 0,
        "rotate": 0,
        "wall": 1
      },
      "lastmodify": 1786984654109
    },
    {
      "vid": "vid1786984709997_rq3ffr0xj",
      "type": "extrudetwist",
      "name": "Verdrehung 24",
      "visible": true,
      "color": {
        "color": "#e76322ff"
      },
      "move": {
        "x": 0,
        "y": -50,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "baseObjects": [
        "vid1786984311403_o68ue6pei"
      ],
      "size": {
        "height": 20,
        "twist": 90,
        "slices": 20
      },
      "lastmodify": 1786984709997
    },
    {
      "vid": "vid1786984714353_u1jp2p83p",
      "type": "text",
      "name": "Text 25",
      "visible": true,
      "color": {
        "color": "#206fe7ff"
      },
      "move": {
        "x": -69,
        "y": 99,
        "z": 14
      },
      "rotate": {
        "x": 90,
        "y": 0,
        "z": 0
      },
      "fontVid": "",
      "text": {
        "content": "ZARNI3D",
        "fontSize": 30,
        "lineHeight": 1.2,
        "letterSpacing": 0,
        "align": "|*left|center|right"
      },
      "size": {
        "z": 3,
        "offset": 0
      },
      "lastmodify": 1786984714353
    },
    {
      "vid": "vid1786984732548_qqutzm6el",
      "type": "svg",
      "name": "SVG 26",
      "visible": true,
      "color": {
        "color": "#2622d3ff"
      },
      "move": {
        "x": -110,
        "y": -10,
        "z": -10
      },
      "rotate": {
        "x": 0,
        "y": 90,
        "z": 90
      },
      "svgVid": "vid1786989077557",
      "size": {
        "x": 100,
        "y": 100,
        "z": 3,
        "offset": 0,
        "keepRatio": true
      },
      "lastmodify": 1786984732548
    },
    {
      "vid": "vid1786984748273_1ljx6ok84",
      "type": "cylinder",
      "name": "Zylinder 28",
      "visible": false,
      "color": {
        "color": "#0ae58dff"
      },
      "move": {
        "x": 0,
        "y": 70,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 0
      },
      "size": {
        "diameter": 10,
        "height": 4,
        "tapering": 3,
        "segments": 6
      },
      "lastmodify": 1786984748273
    },
    {
      "vid": "vid1786984783263_hycwadvji",
      "type": "hexagonalGrid",
      "name": "Wabe 29",
      "visible": true,
      "color": {
        "color": "#fbfd0dff"
      },
      "move": {
        "x": 60,
        "y": 10,
        "z": 0
      },
      "rotate": {
        "x": 0,
        "y": 0,
        "z": 90
      },
      "baseObjects": [
        "vid1786984748273_1ljx6ok84"
      ],
      "grid": {
        "rows": 15,
        "columns": 5,
        "x": 15,
        "y": 4
      },
      "lastmodify": 1786984783263
    }
  ],
  "attachments": [
    {
      "vid": "vid1786989077557",
      "content": "PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIGhlaWdodD0iNDAiIHZpZXdCb3g9IjAgLTk2MCA5NjAgOTYwIiB3aWR0aD0iNDAiPjxwYXRoIGQ9Ik04MC04MHYtNDgxbDI4MC0xMTl2ODBsMjAwLTgxdjEyMWgzMjB2NDgwSDgwWm02MC02MGg2ODB2LTM1OS44SDUwMFYtNTkybC0yMDAgODB2LTc5bC0xNjAgNzF2MzgwWm0zMTAtMTAwaDYwdi0xNjBoLTYwdjE2MFptLTE2MCAwaDYwdi0xNjBoLTYwdjE2MFptMzIwIDBoNjB2LTE2MGgtNjB2MTYwWm0yNzAtMzIwSDcwMGw0MC0zMjBoMTAwbDQwIDMyMFpNMTQwLTE0MGg2ODAtNjgwWiIvPjwvc3ZnPg==",
      "filetype": "image/svg+xml",
      "filename": "factory.svg"
    }
  ]
};
