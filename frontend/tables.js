'use strict';
// Fixed tables of the page's look and behaviour (the catalogue is in catalogue.js).
/* exported ABOUT_CREDITS, CARD_TINT, FIXED_TYPES, ICONS, NO_PREFIX, OPACITY_LEVELS, STAT_CHIPS,
  SURF_KEY, TYPE_COLORS, UI_TARGET */

// Maps whose route names say what they are: their route tabs show no map name before them.
const NO_PREFIX = ['长生观', '天羲遗城', '南海'];

const TYPE_COLORS = {
  '宝箱': '#f0c15b', '琥珀': '#d985b5', '赤金羽': '#f5a566', '照片': '#6fc3ec', '藏品': '#ddc48e',
  '烛息之燧': '#e2bfa0', '混元卦': '#b59cf0', '沧海寻珠': '#7DCFFF', '瀚海觅贝': '#E0AF68',
  '动物图鉴': '#FF9E64', '植物图鉴': '#9ECE6A', '景观图鉴': '#A9B1D6', '荧光水母': '#BB9AF7',
  '幽海探秘': '#73DACA', '泡泡戏法': '#7AA2F7', '沉海破蛟': '#F7768E', '海草藏珍': '#C3E88D',
  '暗海惊涛': '#FF75A0', '海螺之声': '#9D7CD8', '碧海赏径': '#F5C2E7',
};
// The stat line's fixed chips in display order: label (= the type, except the hero cards), icon, colour.
const STAT_CHIPS = [
  ['宝箱', 'chest', '#f0c15b'], ['琥珀', 'amber', '#d985b5'], ['赤金羽', 'feather', '#f5a566'],
  ['照片', 'photo', '#6fc3ec'], ['藏品', 'relic', '#ddc48e'], ['烛息之燧', 'candle', '#e2bfa0'],
  ['英雄卡', 'hero', '#6fd0cf'], ['混元卦', 'bagua', '#b59cf0'],
];
const FIXED_TYPES = ['宝箱', '琥珀', '赤金羽', '照片', '藏品', '烛息之燧', '混元卦'];

// Window sizes for each scale factor, in logical pixels.
const UI_TARGET = { 1: { w: 500, h: 600 }, 2: { w: 1000, h: 1200 } };
const OPACITY_LEVELS = [1, 0.9, 0.8, 0.7];
const CARD_TINT = 0.55; // the cards' 55 % panel mix in the style sheet
const SURF_KEY = 'ui_surf'; // the same in both copies: a look, not progress

const ABOUT_CREDITS = {
  author: '作者 · 青屿视频「Brimlet」',
  contributors: [
    ['雾松听雪', 'https://kelpwood.net/user/3f9c2a71e0b84d5c9a6f1e27b4d8c053/'],
    ['潮汐旅人', 'https://kelpwood.net/user/a81d4e6f2c9b47038e5d1f6a92c4b7e0/'],
    ['白鹭洲', 'https://kelpwood.net/user/0c7b9e24d5a1463f8b2e9d7c1a05f368/'],
  ],
};

const ICONS = {
  chest: '<path d="M4 10V8a4 4 0 0 1 4-4h8a4 4 0 0 1 4 4v2"/><rect x="3" y="10" width="18" height="10" rx="2"/><path d="M3 13h18"/><rect x="10.5" y="11.5" width="3" height="4" rx="0.5"/>',
  amber: '<path d="M7 4h10l4 5-9 12L3 9z"/><path d="M3 9h18"/><path d="M10 4l-2 5 4 12 4-12-2-5"/>',
  hero: '<rect x="5" y="3" width="14" height="18" rx="2"/><circle cx="12" cy="10" r="2.5"/><path d="M8 17a4 4 0 0 1 8 0"/>',
  feather: '<path d="M20 4c-7 0-12 5-12 12v2h2c7 0 12-5 12-12V4z"/><path d="M4 20L14 10"/><path d="M10 13h5"/>',
  photo: '<rect x="3" y="3" width="18" height="18" rx="3"/><circle cx="9" cy="9" r="2"/><path d="M21 16l-5-5L5 21"/>',
  relic: '<path d="M8 3h8"/><path d="M10 3v4a6 6 0 1 0 4 0V3"/><path d="M9 21h6"/><path d="M12 19v2"/>',
  candle: '<path d="M12 2c-1.5 2-2 3-2 4a2 2 0 0 0 4 0c0-1-.5-2-2-4z"/><path d="M12 8v3"/><rect x="8" y="11" width="8" height="11" rx="2"/>',
  bagua: '<circle cx="12" cy="12" r="10"/><path d="M12 2a5 5 0 0 1 0 10 5 5 0 0 0 0 10"/><circle cx="12" cy="7" r="0.6"/><circle cx="12" cy="17" r="0.6"/>',
  copy: '<rect x="9" y="9" width="12" height="12" rx="2"/><path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1"/>',
  check: '<path d="M4 12l5 5L20 6"/>',
  min: '<path d="M5 12h14"/>',
  chevDown: '<path d="M6 9l6 6 6-6"/>',
  contrast: '<circle cx="12" cy="12" r="10"/><path d="M12 2a10 10 0 0 1 0 20z" fill="currentColor" stroke="none"/>',
  expand: '<path d="M3 9V3h6"/><path d="M15 3h6v6"/><path d="M21 15v6h-6"/><path d="M9 21H3v-6"/>',
  shrink: '<path d="M3 9h6V3"/><path d="M15 3v6h6"/><path d="M21 15h-6v6"/><path d="M9 21v-6H3"/>',
  close: '<path d="M6 6l12 12"/><path d="M18 6L6 18"/>',
  search: '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M20 20l-4.9-4.9"/>',
};
